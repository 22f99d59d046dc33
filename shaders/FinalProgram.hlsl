cbuffer constants
{
	float2 v2Sizes;
	float fFade;
};
Texture2D texInput;
SamplerState smp;
struct V { float4 s : SV_POSITION; float2 t : TEXCOORD0; };
V vs_main(float3 p : POSITION0)
{
	V o;
	o.t = p.xy / 2 + 0.5;
	o.t.y = 1 - o.t.y;
	o.s = float4(p.x * v2Sizes.x, p.y * v2Sizes.y, p.z, 1);
	return o;
}
float4 ps_main(V i) : SV_TARGET
{
	float4 c = texInput.Sample(smp, i.t);
	c.r = pow(c.r, 0.95);
	c.g = pow(c.g, 1.05);
	c.b = pow(c.b, 1.2);
	return saturate(c) * fFade;
}
