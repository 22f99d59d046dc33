cbuffer globals
{
};
Texture2D<float4> gInput1;
Texture2D<float4> gInput2;
RWTexture2D<float4> gOutputBuffer;
SamplerState smp;
[numthreads(32, 16, 1)]
void main(uint3 i : SV_DispatchThreadID)
{
	float w, h;
	gOutputBuffer.GetDimensions(w, h);
	if (i.x >= w || i.y >= h) return;
	float2 u = float2(i.xy) / max(float2(w, h) - 1, 1);
	gOutputBuffer[i.xy] = gInput1.SampleLevel(smp, u, 0) + gInput2.SampleLevel(smp, u, 0);
}
