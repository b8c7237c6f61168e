#!/usr/bin/env bash
# Makes the audio files the tests load, with tools we did not write, and what those tools decode
# them to: FOLDER/<name> and FOLDER/<name>.f32 (interleaved little-endian floats, by sox or
# mpg123) or FOLDER/<name>.s32 (interleaved 32-bit integers, by flac).
# usage: make_audio.sh FOLDER
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"

# A quarter second of two tones and noise near full scale, made once at 24 bits.
sox -V1 -n -r 44100 -c 2 -b 24 -e signed base.wav synth 0.25 sine 440 whitenoise remix - gain -1 \
    remix 1 1v0.5 2>/dev/null || sox -q -n -r 44100 -c 2 -b 24 -e signed base.wav synth 0.25 sine 440 sine 997
sox -V1 -n -r 44100 -c 3 -b 16 -e signed base3.wav synth 0.1 sine 300 sine 500 sine 700

# WAV of every width, integer and float, plain and extensible (sox writes the extensible form
# for more than two channels or more than 16 bits unless told "wavpcm").
sox -V1 base.wav -b 8 -e unsigned wav_u8.wav
sox -V1 base.wav -b 16 -e signed wav_s16.wav
sox -V1 base.wav -b 24 -e signed wav_s24.wav
sox -V1 base.wav -t wavpcm -b 24 -e signed wav_s24_plain.wav
sox -V1 base.wav -b 32 -e signed wav_s32.wav
sox -V1 base.wav -b 32 -e floating-point wav_f32.wav
sox -V1 base.wav -t wavpcm -b 32 -e floating-point wav_f32_plain.wav
sox -V1 base.wav -c 1 -t wavpcm -b 32 -e floating-point wav_f32_mono.wav
sox -V1 base.wav -b 64 -e floating-point wav_f64.wav
sox -V1 base3.wav -b 16 -e signed wav_s16_3ch.wav

# AIFF and AIFC of every width, and AIFC floats.
sox -V1 base.wav -t aiff -b 8 -e signed aiff_s8.aiff
sox -V1 base.wav -t aiff -b 16 -e signed aiff_s16.aiff
sox -V1 base.wav -t aiff -b 24 -e signed aiff_s24.aiff
sox -V1 base.wav -t aiff -b 32 -e signed aiff_s32.aiff
sox -V1 base.wav -t aifc -b 16 -e signed aifc_s16.aifc
sox -V1 base.wav -t aifc -b 32 -e floating-point aifc_f32.aifc
sox -V1 base.wav -t aifc -b 64 -e floating-point aifc_f64.aifc

for f in wav_*.wav aiff_*.aiff aifc_*.aifc; do
    sox -V1 "$f" -t f32 "$f.f32"
done

# Python's wave and aifc writers: a known integer ramp, its values written beside as raw ints.
python3 -W ignore - <<'PY'
import aifc, struct, wave
frames = 1000
left = [(i * 131) % 65536 - 32768 for i in range(frames)]
right = [32767 - (i * 37) % 65535 for i in range(frames)]
pcm16 = b"".join(struct.pack("<hh", l, r) for l, r in zip(left, right))
with wave.open("py_s16.wav", "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(22050); w.writeframes(pcm16)
open("py_s16.wav.i16", "wb").write(pcm16)
mono24 = [(i * 40009) % 16777216 - 8388608 for i in range(frames)]
with wave.open("py_s24.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(3); w.setframerate(48000)
    w.writeframes(b"".join(struct.pack("<i", v)[:3] for v in mono24))
open("py_s24.wav.i32", "wb").write(b"".join(struct.pack("<i", v) for v in mono24))
be16 = b"".join(struct.pack(">hh", l, r) for l, r in zip(left, right))
for name in ("py_s16.aiff", "py_s16.aifc"):
    a = aifc.open(name, "wb")
    a.setnchannels(2); a.setsampwidth(2); a.setframerate(22050); a.writeframes(be16); a.close()
a = aifc.open("py_s24.aiff", "wb")
a.setnchannels(1); a.setsampwidth(3); a.setframerate(48000)
a.writeframes(b"".join(struct.pack(">i", v)[1:] for v in mono24)); a.close()
PY

# FLAC made by flac, and the integers flac decodes it to.
flac -s -8 -f -o flac_s16.flac wav_s16.wav
flac -s -8 -f -o flac_s24.flac wav_s24.wav
sox -V1 base.wav -r 8000 -b 16 rate8000.wav
flac -s -f -o flac_8000.flac rate8000.wav
sox -V1 base.wav -b 16 -c 1 mono16.wav
flac -s -f -o flac_mono.flac mono16.wav
for f in flac_s16.flac flac_s24.flac; do
    flac -s -d -f --force-raw-format --endian=little --sign=signed -o "$f.raw" "$f"
done

# MP3 made by lame, and mpg123's float decode (no gapless trimming: the tests align).
lame --quiet -b 192 wav_s16.wav mp3_stereo.mp3
sox -V1 wav_s16.wav -c 1 mono.wav
lame --quiet -b 128 mono.wav mp3_mono.mp3
cat mp3_mono.mp3 mp3_stereo.mp3 > mp3_mono_then_stereo.mp3
mpg123 -q --no-gapless -e f32 -s mp3_stereo.mp3 > mp3_stereo.mp3.f32

# Tones for the pitch detector (sine, saw, square at three rates) and a sweep beside pink noise
# for the waveform and spectrogram pictures.
for rate in 44100 48000 96000; do
    for shape in sine sawtooth square; do
        for f in 55 110 220 440 1000; do
            sox -V1 -n -r $rate -c 1 -b 32 -e floating-point "tone_${shape}_${f}_${rate}.wav" synth 0.5 $shape $f gain -6
        done
    done
done
sox -V1 -n -r 48000 -c 2 -b 16 sweep.wav synth 2 sine 40/16000 pinknoise gain -3
