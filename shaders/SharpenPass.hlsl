cbuffer globals
{
	float fStrength;
};
Texture2D<float4> gInputBuffer;
RWTexture2D<float4> gOutputBuffer;
// A neighbour outside the image counts as zero, which brightens the border.
float4 f(int2 p)
{
	uint w, h;
	gInputBuffer.GetDimensions(w, h);
	return (p.x < 0 || p.y < 0 || p.x >= (int)w || p.y >= (int)h) ? 0 : gInputBuffer.Load(int3(p, 0));
}
[numthreads(32, 16, 1)]
void main(uint3 i : SV_DispatchThreadID)
{
	float w, h;
	gOutputBuffer.GetDimensions(w, h);
	if (i.x >= w || i.y >= h) return;
	int2 p = int2(i.xy);
	float4 c = f(p);
	float4 l = 0;
	[unroll] for (int y = -1; y <= 1; y++)
		[unroll] for (int x = -1; x <= 1; x++)
			l += f(p + int2(x, y)) * ((x == 0 && y == 0) ? 9 : -1);
	gOutputBuffer[i.xy] = max(0, c + (l - c) * fStrength);
}
