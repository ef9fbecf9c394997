# SPDX-License-Identifier: MIT
# BMP: the file header, the BITMAPINFOHEADER-style DIB header, and the pixel bytes where the file
# header says they start.
meta:
  id: bmp
  title: Windows bitmap
  file-extension: bmp
  endian: le
seq:
  - id: file_header
    type: file_header
  - id: dib_header
    type: dib_header
instances:
  bitmap:
    pos: file_header.ofs_bitmap
    size: _io.size - file_header.ofs_bitmap
types:
  file_header:
    seq:
      - id: magic
        contents: 'BM'
      - id: file_size
        type: u4
      - id: reserved1
        type: u2
      - id: reserved2
        type: u2
      - id: ofs_bitmap
        type: u4
  dib_header:
    seq:
      - id: header_size
        type: u4
      - id: info
        type: bitmap_info
        size: header_size - 4
        if: header_size >= 40
      - id: other
        size: header_size - 4
        if: header_size < 40
  bitmap_info:
    seq:
      - id: width
        type: s4
      - id: height
        type: s4
      - id: planes
        type: u2
      - id: bits_per_pixel
        type: u2
      - id: compression
        type: u4
        enum: compression
      - id: image_size
        type: u4
      - id: x_pixels_per_m
        type: s4
      - id: y_pixels_per_m
        type: s4
      - id: num_colors_used
        type: u4
      - id: num_colors_important
        type: u4
enums:
  compression:
    0: rgb
    1: rle8
    2: rle4
    3: bitfields
    4: jpeg
    5: png
