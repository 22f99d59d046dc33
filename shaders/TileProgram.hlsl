cbuffer constants
{
	float4x4 matWorld : WORLD;
	float4x4 matView : VIEW;
	float4x4 matProjection : PROJECTION;
	float3 v3CameraPosition;
	float3 v3LightPosition;
	float fTextureScroll;
	float4 fScrollStrength;
};
Texture2D texTerrain;
SamplerState smp;
struct I { float3 p : POSITION0; float3 n : NORMAL0; float3 P : TEXCOORD0; float3 R : TEXCOORD1; };
struct V { float4 s : SV_POSITION; float3 n : TEXCOORD0; float3 o : TEXCOORD1; float3 w : TEXCOORD2; };
float2 r(float2 a, float s) { return float2(a.x * cos(s) - a.y * sin(s), a.y * cos(s) + a.x * sin(s)); }
float3 t(float3 p, float3 q) { p.yz = r(p.yz, q.x); p.xz = r(p.xz, q.y); p.xy = r(p.xy, q.z); return p; }
float b(float3 n, float3 w)
{
	float3 v = normalize(v3CameraPosition - w), d = normalize(v3LightPosition - w), h = normalize(v + d);
	return pow(saturate(dot(n, h)), 32);
}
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
	float s = b(normalize(i.n), i.w);
	float g = saturate(abs(i.o.x) - 6), h = saturate(abs(i.o.z) - 6);
	float e = max(g * g, h * h);
	float3 c = e * float3(0.2, 0.5, 0.9) + saturate(s) * float3(0.3, 0.4, 0.5);
	float3 a = 0;
	float t = 0.25;
	float2 u = float2(i.w.z, i.w.x);
	[unroll] for (int k = 0; k < 3; k++)
	{
		a += texTerrain.SampleLevel(smp, u / 16 * t + float2(-fTextureScroll * t, 0), 0).r * float3(0.2, 0.8, 1.3) * fScrollStrength[k];
		a += texTerrain.SampleLevel(smp, u / 15 * t + float2(-fTextureScroll * t * 1.4, 0), 0).r * float3(0.4, 0.8, 0.9) * fScrollStrength[k];
		t *= 1.927;
	}
	return float4(c * 1.5 + max(a, 0), 1);
}
