cbuffer constants
{
	float4x4 matWorld : WORLD;
	float4x4 matView : VIEW;
	float4x4 matProjection : PROJECTION;
	float3 v3CameraPosition;
	float3 v3LightPosition;
	float3 v3ClonePosition;
	float3 v3CloneRotation;
};
struct I { float3 p : POSITION0; float3 n : NORMAL0; float3 P : TEXCOORD0; float3 R : TEXCOORD1; };
struct V { float4 s : SV_POSITION; float3 n : TEXCOORD0; float3 o : TEXCOORD1; float3 w : TEXCOORD2; };
float2 r(float2 a, float s) { return float2(a.x * cos(s) - a.y * sin(s), a.y * cos(s) + a.x * sin(s)); }
float3 t(float3 p, float3 q) { p.yz = r(p.yz, q.x); p.xz = r(p.xz, q.y); p.xy = r(p.xy, q.z); return p; }
float b(float3 n, float3 w)
{
	float3 v = normalize(v3CameraPosition - w), d = normalize(v3LightPosition - w), h = normalize(v + d);
	return pow(saturate(dot(n, h)), 32);
}
// Ridge of half-width 0.05 centred 0.1 inside each voxel cell.
float l(float v) { return saturate(1 - abs(v - 0.1) * (1 / 0.1) * 2); }
V vs_main(I i)
{
	V o;
	o.o = i.p;
	float3 p = t(i.p, i.R) + i.P;
	o.w = p;
	o.s = mul(matProjection, mul(matView, float4(p, 1)));
	o.n = t(normalize(i.n), i.R);
	return o;
}
float4 ps_main(V i) : SV_TARGET
{
	float3 n = normalize(i.n);
	float s = b(n, i.w);
	float3 d = i.w - v3LightPosition;
	float x = saturate(dot(-d, n));
	float3 c = float3(0.2, 0.5, 0.9) * (0.25 + 0.75 * x) + saturate(s) * float3(0.3, 0.4, 0.5);
	float3 f = fmod(i.o + 1000.5, 1);
	float a = max(l(f.x), max(l(f.y), l(f.z)));
	return float4(saturate(c - a) * 1.5, 1);
}
