cbuffer globals
{
	float fBlurWidth;
};
Texture2D<float4> gInputBuffer;
RWTexture2D<float4> gOutputBuffer;
SamplerState smp;
static const float2 o[32] =
{
	float2(0.00765049, -0.00298278), float2(0.3703752, -0.5510928), float2(0.7397233, 0.1963606), float2(0.9631703, 0.0597415),
	float2(0.3058292, -0.1531571), float2(0.5449132, -0.06493016), float2(0.7374964, -0.5524386), float2(0.3969666, 0.3991965),
	float2(0.1005934, 0.1149167), float2(0.6613356, 0.6880853), float2(0.8474696, 0.4420295), float2(0.2120757, 0.6764852),
	float2(0.07824071, 0.4066002), float2(-0.3758405, 0.3607154), float2(-0.02451896, 0.8124223), float2(-0.1715173, 0.1293031),
	float2(-0.6590942, 0.1762535), float2(-0.3230772, -0.1070815), float2(-0.523091, 0.7081024), float2(-0.6366614, 0.4648632),
	float2(-0.2580664, 0.688525), float2(0.3490851, 0.9124466), float2(-0.3321458, 0.9335627), float2(-0.1182792, -0.2795437),
	float2(0.1650501, -0.4074251), float2(0.4539726, -0.8407056), float2(0.117203, -0.932584), float2(-0.1193839, -0.5295609),
	float2(-0.6119307, -0.1087354), float2(-0.6372787, -0.3819547), float2(0.4984271, -0.3271379), float2(-0.9345228, 0.1344223)
};
[numthreads(32, 16, 1)]
void main(uint3 i : SV_DispatchThreadID)
{
	float w, h;
	gOutputBuffer.GetDimensions(w, h);
	// Threads of the last partial group would write past the edge.
	if (i.x >= w || i.y >= h) return;
	// The first and last texel map to exactly 0 and 1; a one-texel side maps to 0.
	float2 u = float2(i.xy) / max(float2(w, h) - 1, 1);
	float4 s = 0;
	[unroll] for (int k = 0; k < 32; k++) s += gInputBuffer.SampleLevel(smp, u + o[k] * fBlurWidth, 0);
	gOutputBuffer[i.xy] = s / 32;
}
