// Edge-directed anti-aliasing on the green channel as luma: find the local
// edge, walk along it in both directions (steps 1, 1.5, 2, 4, 12 texels) to its
// ends, and re-sample the centre shifted across the edge by the blend that the
// distance to the nearer end gives, or by the sub-pixel blend where larger.
Texture2D<float4> gInputBuffer;
RWTexture2D<float4> gOutputBuffer;
SamplerState smp;
static const float Q = 0.75;     // sub-pixel amount
static const float T = 0.166;    // edge threshold
static const float M = 0.02;     // minimum edge threshold
static const float S[5] = { 1.0, 1.5, 2.0, 4.0, 12.0 };
float4 a(float2 p) { return gInputBuffer.SampleLevel(smp, p, 0); }
float g(float2 p) { return a(p).g; }
float4 x(float2 p, float2 r)
{
	float4 m = a(p);
	float lM = m.g;
	float lS = gInputBuffer.SampleLevel(smp, p, 0, int2(0, 1)).g;
	float lE = gInputBuffer.SampleLevel(smp, p, 0, int2(1, 0)).g;
	float lN = gInputBuffer.SampleLevel(smp, p, 0, int2(0, -1)).g;
	float lW = gInputBuffer.SampleLevel(smp, p, 0, int2(-1, 0)).g;
	float hi = max(max(lN, lW), max(lE, max(lS, lM)));
	float lo = min(min(lN, lW), min(lE, min(lS, lM)));
	float c = hi - lo;
	if (c < max(M, hi * T)) return m;
	float lNW = gInputBuffer.SampleLevel(smp, p, 0, int2(-1, -1)).g;
	float lSE = gInputBuffer.SampleLevel(smp, p, 0, int2(1, 1)).g;
	float lNE = gInputBuffer.SampleLevel(smp, p, 0, int2(1, -1)).g;
	float lSW = gInputBuffer.SampleLevel(smp, p, 0, int2(-1, 1)).g;
	float lNS = lN + lS, lWE = lW + lE;
	float lNESE = lNE + lSE, lNWNE = lNW + lNE, lNWSW = lNW + lSW, lSWSE = lSW + lSE;
	float eH = abs(-2 * lW + lNWSW) + abs(-2 * lM + lNS) * 2 + abs(-2 * lE + lNESE);
	float eV = abs(-2 * lS + lSWSE) + abs(-2 * lM + lWE) * 2 + abs(-2 * lN + lNWNE);
	bool h = eH >= eV;
	// Sub-pixel aliasing: how far the centre stands out from its 3 x 3 average.
	float b = saturate(abs(((lNS + lWE) * 2 + lNWSW + lNESE) * (1.0 / 12) - lM) / c);
	b = (-2 * b + 3) * b * b;
	b = b * b * Q;
	if (!h) { lN = lW; lS = lE; }
	float d = h ? r.y : r.x;
	float gN = lN - lM, gS = lS - lM;
	bool n = abs(gN) >= abs(gS);
	float k = max(abs(gN), abs(gS)) * 0.25;
	if (n) d = -d;
	float lP = (n ? lN : lS) + lM;
	float2 o = h ? float2(r.x, 0) : float2(0, r.y);
	float2 e = p;
	if (h) e.y += d * 0.5; else e.x += d * 0.5;
	float2 pN = e - o * S[0], pP = e + o * S[0];
	float eN = g(pN) - lP * 0.5, eP = g(pP) - lP * 0.5;
	bool dN = abs(eN) >= k, dP = abs(eP) >= k;
	if (!dN) pN -= o * S[1];
	if (!dP) pP += o * S[1];
	// The last step is taken without a read: an end not found by then is
	// assumed to lie that far out.
	[unroll] for (int i = 2; i < 5; i++)
	{
		if (dN && dP) break;
		if (!dN) { eN = g(pN) - lP * 0.5; dN = abs(eN) >= k; }
		if (!dP) { eP = g(pP) - lP * 0.5; dP = abs(eP) >= k; }
		if (!dN) pN -= o * S[i];
		if (!dP) pP += o * S[i];
	}
	float sN = h ? p.x - pN.x : p.y - pN.y;
	float sP = h ? pP.x - p.x : pP.y - p.y;
	bool z = lM - lP * 0.5 < 0;
	bool q = sN < sP ? ((eN < 0) != z) : ((eP < 0) != z);
	float f = max(q ? min(sN, sP) * (-1 / (sN + sP)) + 0.5 : 0, b);
	if (h) p.y += f * d; else p.x += f * d;
	return a(p);
}
[numthreads(32, 16, 1)]
void main(uint3 i : SV_DispatchThreadID)
{
	float w, h;
	gOutputBuffer.GetDimensions(w, h);
	if (i.x >= w || i.y >= h) return;
	float2 r = 1 / max(float2(w, h) - 1, 1);
	float2 u = float2(i.xy) * r;
	float4 c = x(u, r);
	gOutputBuffer[i.xy] = float4(max(c.rgb, 0), 1);
}
