cbuffer constants
{
	float4x4 matWorld : WORLD;
	float4x4 matView : VIEW;
	float4x4 matProjection : PROJECTION;
	float3 v3CameraPosition;
	float3 v3LightPosition;
};
struct I { float3 p : POSITION0; float3 t : TEXCOORD0; };
struct V { float4 s : SV_POSITION; float3 t : TEXCOORD0; };
// Ridge centred 0.025 inside each grid cell, zero at 0 and 0.05.
float l(float v) { return saturate(1 - abs(v - 0.025) * (1 / 0.025)); }
V vs_main(I i)
{
	V o;
	o.s = mul(matProjection, mul(matView, mul(matWorld, float4(i.p, 1))));
	o.t = i.t;
	return o;
}
float4 ps_main(V i) : SV_TARGET
{
	float2 m = fmod(i.t.xy * 32, 1);
	return float4(max(l(m.x), l(m.y)) * float3(0.3, 0.4, 0.5), 1);
}
