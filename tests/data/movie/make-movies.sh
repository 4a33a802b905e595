#!/bin/sh
# Makes the background movie fixtures (run once; the files are committed).
# ffmpeg 5.1 (Debian 12), bit-exact and without metadata. The pictures come
# from ffmpeg's "testsrc" pattern.
#
# ffmpeg writes uncompressed video top-down (negative height) with rows of
# exactly width x bytes per pixel: the widths below make those rows 4-byte
# multiples, as a DIB's rows are. Each file has "hdrl" (with an OpenDML
# "indx" and "JUNK" room for it), "movi" with "00dc" chunks and "idx1".
#
# As ffprobe reports them (width x height, frames, rate):
#   bgr24.avi  8 x 6, 5 frames, 30000/1001 (scale 1001, rate 30000), 24 bits
#   pal8.avi   12 x 4, 4 frames, 10/1, 8 bits with a 256-entry palette
#   mjpeg.avi  16 x 16, 3 frames, 25/1, Motion JPEG ("MJPG"): not decoded
# The .bgr files are the frames ffmpeg decodes from each movie: 24-bit
# B, G, R pixels, rows from the top, no padding, frame after frame.
set -e
cd "$(dirname "$0")"
common="-hide_banner -loglevel error -y"
exact="-fflags +bitexact -flags:v +bitexact -map_metadata -1"
ffmpeg $common -f lavfi -i "testsrc=size=8x6:rate=30000/1001" -frames:v 5 \
    -c:v rawvideo -pix_fmt bgr24 $exact bgr24.avi
ffmpeg $common -f lavfi -i "testsrc=size=12x4:rate=10" -frames:v 4 \
    -c:v rawvideo -pix_fmt pal8 $exact pal8.avi
ffmpeg $common -f lavfi -i "testsrc=size=16x16:rate=25" -frames:v 3 \
    -c:v mjpeg -pix_fmt yuvj420p $exact mjpeg.avi
for name in bgr24 pal8; do
    ffmpeg $common -i $name.avi -f rawvideo -pix_fmt bgr24 $name.bgr
done
