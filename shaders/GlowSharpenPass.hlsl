cbuffer globals
{
	float fStrength;
};
Texture2D<float4> gInput1;
Texture2D<float4> gInput2;
RWTexture2D<float4> gOutputBuffer;
SamplerState smp;
// The add pass and the sharpen in one: each of the nine texels the sharpen
// reads is the glow sum exactly as the add pass would have written it, and a
// texel outside the image counts as zero, as the sharpen's loads give.
float4 g(int2 q, float w, float h)
{
	float2 u = float2(uint2(q)) / max(float2(w, h) - 1, 1);
	float4 v = gInput1.SampleLevel(smp, u, 0) + gInput2.SampleLevel(smp, u, 0);
	return (q.x < 0 || q.y < 0 || q.x >= (int)w || q.y >= (int)h) ? 0 : v;
}
[numthreads(32, 16, 1)]
void main(uint3 i : SV_DispatchThreadID)
{
	float w, h;
	gOutputBuffer.GetDimensions(w, h);
	if (i.x >= w || i.y >= h) return;
	int2 p = int2(i.xy);
	float4 c = g(p, w, h);
	float4 l = 0;
	[unroll] for (int y = -1; y <= 1; y++)
		[unroll] for (int x = -1; x <= 1; x++)
			l += g(p + int2(x, y), w, h) * ((x == 0 && y == 0) ? 9 : -1);
	gOutputBuffer[i.xy] = max(0, c + (l - c) * fStrength);
}
