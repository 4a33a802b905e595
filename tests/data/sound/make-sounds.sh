#!/bin/sh
# Makes the sound track fixtures (run once; the files are committed).
# sox 14.4.2, dither off (-D) so that the samples come out the same each run.
set -e
cd "$(dirname "$0")"
# 8-bit unsigned mono at 3,000 Hz: 10,000 samples, 100 frames at 30 fps.
sox -D -r 3000 -n -b 8 -e unsigned-integer -c 1 tone8.wav synth 10000s sine 440
# 16-bit stereo at 22,050 Hz: 2,205 sample frames (0.1 s).
sox -D -r 22050 -n -b 16 -e signed-integer -c 2 stereo16.wav synth 2205s sine 300 sine 500
# 16-bit, three channels at 8,000 Hz: sox writes WAVE_FORMAT_EXTENSIBLE with
# a PCM sub-format (and a "fact" chunk) for more than two channels.
sox -D -r 8000 -n -b 16 -e signed-integer -c 3 surround16.wav synth 100s sine 1000
# 16-bit mono at 8,000 Hz, 800 samples, with a "LIST" chunk (INFO, ICMT
# "Voriz test tone", odd size and padded) before "fmt ". sox writes no
# "LIST" chunk, so one is put into its output here.
sox -D -r 8000 -n -b 16 -e signed-integer -c 1 plain-listed.wav synth 800s sine 1000
python3 - <<'PY'
import struct
data = open("plain-listed.wav", "rb").read()
comment = b"Voriz test tone\0"                      # 16 bytes
info = b"INFO" + b"ICMT" + struct.pack("<I", len(comment) - 1) + comment[:-1] + b"\0"
chunk = b"LIST" + struct.pack("<I", len(info) - 1) + info  # odd size, pad byte follows
body = data[12:]
open("listed.wav", "wb").write(b"RIFF" + struct.pack("<I", 4 + len(chunk) + len(body)) + b"WAVE" + chunk + body)
PY
rm plain-listed.wav
