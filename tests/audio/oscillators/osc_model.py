"""An independent model of the oscillator's tables and Normal-mode render.

usage: osc_model.py FOLDER
Writes FOLDER/shapes.f64 (16 x 8192), FOLDER/steps.f64 (37 x 1024), and, when FOLDER/cases.txt
exists (one case a line of "key=value" words), FOLDER/renders.f64 (8192 per case).
"""
import sys
import numpy as np

N = 8192
f32 = np.float32


def quarter(q):
    out = np.zeros(N)
    k = np.arange(1, 2049)
    v = q(k).astype(f32).astype(np.float64)
    out[k] = v
    out[4096 - k] = v
    out[4096 + k] = -v
    out[8192 - k] = -v
    return out


def shapes():
    s = np.zeros((16, N))
    hs = lambda k: np.sin(np.pi * k / 4096)
    s[0] = quarter(lambda k: (k / 2048) ** 4)
    s[1] = quarter(lambda k: k / 2048)
    s[2] = quarter(lambda k: hs(k) ** 8)
    s[3] = quarter(lambda k: hs(k) ** 4)
    s[4] = quarter(lambda k: hs(k) ** 2)
    s[5] = quarter(hs)
    t = 2 * np.pi * np.arange(N) / N
    s[6] = (0.5 * np.sin(t) + 0.3 * np.sin(2 * t) + 0.1 * np.sin(4 * t)).astype(f32)
    s[7] = (s[6] + 0.05 * np.sin(8 * t) + 0.02 * np.sin(16 * t)).astype(f32)
    d = (0.3 * np.sin(t) + 0.2 * (np.sin(1.1 * t) + np.sin(1.2 * t) + np.sin(1.3 * t)) + 0.1 * np.sin(1.4 * t))
    d = d.astype(f32).astype(np.float64)
    fade = np.arange(1024) / 1023
    d[:1024] *= fade
    d[8191 - np.arange(1024)] *= fade
    s[8] = d
    s[9] = quarter(lambda k: hs(k) ** 0.5)
    s[10] = quarter(lambda k: hs(k) ** 0.2)
    r = np.where(np.arange(N) < 4096, 1.0, -1.0)
    j = np.arange(16)
    r[j] = j / 15
    r[4080 + j] = (15 - j) / 15
    r[4096 + j] = -j / 15
    r[8176 + j] = -(15 - j) / 15
    s[11] = r
    i = np.arange(N)
    s[12] = np.clip(2 - i / 2048, -1, 1)
    s[13] = 1 - i / 4096
    state = 0
    noise = np.zeros(N)
    for n in range(N):
        state = (state * 214013 + 2531011) % 2 ** 32
        rr = (state >> 16) & 0x7FFF
        noise[n] = -1 if rr == 32767 else 2 * rr / 32767 - 1
    s[14] = noise
    h = ((i.astype(np.uint64) * 1111917978) % 2 ** 32) ^ 0xCCDD1122
    s[15] = (h % 1000000) * 2e-6 - 1
    return s.astype(f32).astype(np.float64)


def steps():
    k = np.arange(1024)
    x = k / 1023
    s = np.zeros((37, 1024))
    mirror = lambda a: a[::-1]
    s[0] = 1
    ups = {1: x, 3: x ** 2, 5: x ** 4, 7: np.sqrt(x), 9: x ** 0.25,
           11: 0.5 + 0.5 * np.sin(np.pi * x - np.pi / 2),
           13: (0.5 + 0.5 * np.cos(np.pi * x - np.pi / 2)) ** 8,
           15: np.where(k < 512, 0.0, 1.0)}
    for u, v in ups.items():
        s[u] = v
        s[u + 1] = mirror(v)
    s[17] = 1 - np.abs(2 * x - 1)
    s[18] = 1 - s[17]
    s[19] = 0.5 * np.sin(2 * np.pi * x - np.pi / 2) + 0.5
    s[20] = 1 - s[19]
    for fam, e in enumerate((1.6, 0.625)):
        for n in range(1, 5):
            frac = (n * k % 1023) / 1023
            v = x ** e if n == 1 else frac ** e * (0.8 + 0.2 * x)
            s[21 + 4 * fam + n - 1] = v
            s[29 + 4 * fam + n - 1] = mirror(v)
    return s.astype(f32).astype(np.float64)


def read(src, p):
    p = np.mod(p, N)
    i = np.floor(p).astype(int)
    f = p - i
    return src[i] + (src[(i + 1) % N] - src[i]) * f


def render(c, E):
    g = lambda k, d=0.0: float(c.get(k, d))
    W = np.zeros(N)
    v = min(g('Value', 5), 15)
    if v < 0:
        e, fr = 0, 0.0
    elif v >= 15:
        e, fr = 14, 1.0
    else:
        e = int(v)
        fr = v - e
    blend = E[e] * (1 - fr) + E[e + 1] * fr
    S = g('StepDepth')
    count = int(g('StepItemCount', 8))
    items = [1.0 if i % 2 == 0 else -1.0 for i in range(32)]
    if 'Items' in c:
        items = [float(t) for t in c['Items'].split(',')] + items[len(c['Items'].split(',')):]
    step = np.zeros(N)
    start = 0
    for i in range(count):
        end = (i + 1) * N // count
        step[start:end] = items[i] * S
        start = end
    if S >= 0.99999:
        W = step
    elif S < 1e-5:
        W = blend
    else:
        W = blend * (1 - S) + step * S
    p = g('Phase')
    if abs(p) >= 1e-10:
        n = int(np.rint(p * N)) % N
        W = np.roll(W, n)
    sk = g('Skew')
    if abs(sk) >= 1e-10:
        k = 3.0 ** sk
        x = np.arange(N) / 8191
        y = (2 * (k - 1) * x ** 3 - 3 * (k - 1) * x ** 2 + k * x).astype(f32).astype(np.float64)
        W = read(W, y * 8191)
    fs = g('FullSkew')
    if abs(fs) >= 1e-10:
        gg = 10 ** abs(fs)
        x = np.arange(N) / 8191
        W = read(W, x ** gg * 8191 if fs > 0 else 8191 - (1 - x) ** gg * 8191)
    h = int(g('Halve') * 4094)
    if h != 0:
        m = 4096 + h
        src = W.copy()
        W = np.zeros(N)
        W[0] = src[0]
        k = np.arange(1, m - 1)
        W[k] = read(src, k * 4095 / (m - 1))
        W[m - 1] = src[4095]
        W[m] = src[4096]
        k = np.arange(1, 8191 - m)
        W[m + k] = read(src, 4096 + k * 4095 / (8191 - m))
        W[8191] = src[8191]
    harm = [g('Harmonic%d' % j) for j in range(7)]
    if any(abs(a) >= 1e-10 for a in harm):
        V = W.copy()
        n = np.arange(N)
        for j, a in enumerate(harm):
            if abs(a) < 1e-10:
                continue
            phi = g('HarmonicPhase%d' % j) % 1.0
            W = W + read(V, phi * N + n * (j + 2)) * a
    if g('Transform'):
        x = np.arange(N) / 8191
        W = read(W, np.clip(x, 0, 1) * 8192)
    sm = g('Smoothness')
    if sm > 1e-10:
        width = min(256, max(1, sm * 256))
        r = int(np.ceil(width))
        if r > 1:
            taps = np.exp(-(2 * np.arange(1, r + 1) / width) ** 2)
            kern = np.concatenate([taps[::-1], [1.0], taps])
            kern /= kern.sum()
            W = sum(kern[i] * np.roll(W, r - i) for i in range(2 * r + 1))
    peak = max(np.max(np.abs(W)), 0.1)
    out = W / peak
    if g('PostEnable'):
        ps, pa = g('PostScale', 1), g('PostAdd')
        out = out * ps + (ps + 1) * pa
        out = out - 2 * np.rint(out / 2) if g('PostWrap') else np.clip(out, -1, 1)
    if g('Invert'):
        out = -out
    return out


SEMITONES = [1.0, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2]
M64 = 2 ** 64


def generate(c):
    """The harmonics generator without an analysed sample; float32 where the oscillator stores."""
    g = lambda k, d=0.0: float(c.get(k, d))
    seed = int(c['Seed']) % M64
    state = [seed * ((seed * 2882400018 + 2882400018) % M64) % M64]

    def draw():
        state[0] = (state[0] * 214013 + 2531011) % M64
        u = float(state[0]) / M64
        return 0.0 if u >= 1 else u

    def draw_signed():
        state[0] = (state[0] * 214013 + 2531011) % M64
        return float(state[0]) * 2.0 ** -63 - 1

    H, slope, full, fmin = g('Harmonicity', 0.5), g('Slope', -0.5), g('Fullness', 0.5), g('FundamentalMinimum', 0.75)
    t = (1 - full) ** 10
    mags = np.zeros(256, f32)
    phases = np.zeros(256, f32)
    mags[0] = fmin + (1 - fmin) * draw()
    for n in range(2, 257):
        phases[n - 1] = draw()
        sigma = np.log(n) * 17.31234049066756
        q = int(np.rint(sigma))
        kappa = max(0.0, SEMITONES[q % 12] - (2 * (sigma - q)) ** 2)
        if H >= 0.5:
            w = kappa ** (8 * H - 3)
        elif H >= 0:
            w = 2 * H * kappa + (1 - 2 * H)
        elif H > -0.5:
            w = 2 * H * kappa + 1
        else:
            w = (1 - kappa) ** (-3 - 8 * H)
        level = min(1.0, max(0.0, -1000 * t + (1 + 1200 * t) * draw()))
        x = (n - 1) / 256
        if slope < 0:
            x = 1 - x
        mags[n - 1] = x ** (10 * slope * slope) * level * w
    top = mags.max()
    if top > 1e-10:
        mags = (mags / top).astype(f32)
    post = False
    if abs(g('Sharpen')) >= 1e-10:
        post = True
        mags = np.power(mags, f32(2.0 ** (2 * g('Sharpen'))))
    if g('Noise') > 1e-5:
        post = True
        noise = f32(g('Noise'))
        for k in range(1, 256):
            mags[k] = min(f32(1), max(f32(0), mags[k] + f32(draw_signed()) * noise))
    if g('Clean') > 1e-5:
        post = True
        clean = f32(g('Clean'))
        thr = f32(0.9) * clean
        mags = np.where(mags < thr, f32(0), np.where(mags < clean, (mags - thr) * f32(9.999998), mags)).astype(f32)
    if g('Compress') > 1e-5:
        post = True
        r = f32(0.5 - 0.499 * g('Compress'))
        one = f32(1)
        mags = np.where(mags < r, mags * (one - r) / r, (mags - r) * r / (one - r) + (one - r)).astype(f32)
    if g('Harmonize') > 1e-5:
        post = True
        gain = f32(g('Harmonize'))
        for h in range(128, 0, -1):
            v = mags[h - 1]
            if v < 1e-5:
                continue
            target = 2 * h
            while True:
                v = f32(v * gain)
                if v < 1e-5:
                    break
                mags[target - 1] += v
                if target > 128:
                    break
                target *= 2
    if post:
        mags = np.clip(mags, 0, 1).astype(f32)
    return mags, phases


def main():
    folder = sys.argv[1]
    E = shapes()
    E.astype('<f8').tofile(folder + '/shapes.f64')
    steps().astype('<f8').tofile(folder + '/steps.f64')
    try:
        lines = open(folder + '/generator.txt').read().splitlines()
        outs = [np.concatenate(generate(dict(w.split('=', 1) for w in line.split()))) for line in lines]
        np.array(outs).astype('<f4').tofile(folder + '/generator.f32')
    except FileNotFoundError:
        pass
    try:
        lines = open(folder + '/cases.txt').read().splitlines()
    except FileNotFoundError:
        return
    outs = []
    for line in lines:
        c = dict(w.split('=', 1) for w in line.split())
        outs.append(render(c, E))
    np.array(outs).astype('<f8').tofile(folder + '/renders.f64')


main()
