cbuffer constants
{
	float4x4 matWorld : WORLD;
	float4x4 matView : VIEW;
	float4x4 matProjection : PROJECTION;
	float3 v3CameraPosition;
	float3 v3LightPosition;
};
struct I { float3 p : POSITION0; float3 n : NORMAL0; float2 u : TEXCOORD0; };
struct V { float4 s : SV_POSITION; float3 n : TEXCOORD0; float2 u : TEXCOORD1; float3 w : TEXCOORD2; };
float b(float3 n, float3 w)
{
	float3 v = normalize(v3CameraPosition - w), d = normalize(v3LightPosition - w), h = normalize(v + d);
	return pow(saturate(dot(n, h)), 32);
}
// Band 1/16 wide along a face edge at coordinate c.
float l(float v, float c) { return 1 - saturate(abs(v - c) * 16); }
V vs_main(I i)
{
	V o;
	float4 w = mul(matWorld, float4(i.p, 1));
	o.w = w.xyz;
	o.s = mul(matProjection, mul(matView, w));
	o.n = normalize(mul((float3x3)matWorld, i.n));
	o.u = i.u;
	return o;
}
float4 ps_main(V i) : SV_TARGET
{
	float s = b(normalize(i.n), i.w);
	float3 t = saturate(s) * float3(0.3, 0.4, 0.8) * 0.25;
	float e = max(max(l(i.u.x, 0), l(i.u.y, 0)), max(l(i.u.x, 1), l(i.u.y, 1)));
	return float4(saturate(t) * 1.5 + e * float3(0.1, 0.8, 0.9), 1);
}
