#!/usr/bin/env python3
"""The peer of the spectrogram benchmark: the same picture as ours with numpy and scipy.

Reads a WAV file (scipy.io.wavfile), takes a Hann-windowed frame of the FFT size around each of
WIDTH positions spread over the file, transforms them (numpy's pocketfft), maps the magnitudes
onto 1024 log-spaced frequencies from 20 Hz to 20 kHz, into decibels from -140 to 0 and through
the five-colour gradient into a WIDTH x HEIGHT RGBA picture, which it discards.

Usage: sonogram_peer.py FILE [WIDTH HEIGHT]
"""
import sys

import numpy as np
from scipy.io import wavfile

COLOURS = np.array([[0, 0, 0, 0], [20, 60, 120, 255], [190, 110, 0, 255], [255, 190, 0, 255],
                    [255, 255, 255, 255]], dtype=np.float32)


def main():
    path = sys.argv[1]
    width = int(sys.argv[2]) if len(sys.argv) > 2 else 1920
    height = int(sys.argv[3]) if len(sys.argv) > 3 else 512
    rate, data = wavfile.read(path)
    samples = data[:, 0] if data.ndim > 1 else data
    if samples.dtype.kind == "i":
        samples = samples.astype(np.float32) / float(np.iinfo(samples.dtype).max + 1)
    u = round(rate * 4096 / 48000)
    n = 1 << (u - 1).bit_length()
    if abs(n - u) >= abs(n // 2 - u):
        n //= 2
    padded = np.concatenate([np.zeros(n // 2, np.float32), samples, np.zeros(n, np.float32)])
    centres = np.rint(np.arange(width) * (len(samples) - 1) / (width - 1)).astype(np.int64)
    frames = np.lib.stride_tricks.sliding_window_view(padded, n)[centres]
    window = np.hanning(n).astype(np.float32)
    magnitudes = np.abs(np.fft.rfft(frames * window, axis=1))[:, : n // 2] / window.sum()
    frequencies = np.logspace(np.log10(20), np.log10(20000), 1024)
    bins = np.minimum(frequencies, rate / 2 - 1) * n / rate
    logs = np.log(magnitudes + 1e-15)
    values = np.exp(np.stack([np.interp(bins, np.arange(n // 2), row) for row in logs]))
    db = 20 * np.log10(np.clip(values, 1e-7, 1))
    level = (db + 140) / 140
    rows = np.clip(np.arange(height) * 1024 / height, 0, 1023)
    level = np.stack([np.interp(rows, np.arange(1024), row) for row in level], axis=1)[::-1]
    q = np.clip(level * 5, 0, 4)
    s = np.minimum(q.astype(np.int32), 3)
    t = (q - s)[..., None]
    picture = (COLOURS[s + 1] * t + COLOURS[s] * (1 - t)).astype(np.uint8)
    assert picture.shape == (height, width, 4)


if __name__ == "__main__":
    main()
