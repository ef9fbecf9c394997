# SPDX-License-Identifier: MIT
# PNG: the signature, then chunks up to IEND; the IHDR chunk's fields are read out.
meta:
  id: png
  title: Portable Network Graphics
  file-extension: png
  endian: be
  encoding: ASCII
seq:
  - id: magic
    contents: [0x89, 'PNG', 0x0d, 0x0a, 0x1a, 0x0a]
  - id: chunks
    type: chunk
    repeat: until
    repeat-until: _.type == "IEND" or _io.eof
types:
  chunk:
    seq:
      - id: len
        type: u4
      - id: type
        type: str
        size: 4
      - id: ihdr
        type: ihdr
        size: len
        if: type == "IHDR"
      - id: body
        size: len
        if: type != "IHDR"
      - id: crc
        type: u4
  ihdr:
    seq:
      - id: width
        type: u4
      - id: height
        type: u4
      - id: bit_depth
        type: u1
      - id: color_type
        type: u1
        enum: color_type
      - id: compression_method
        type: u1
      - id: filter_method
        type: u1
      - id: interlace_method
        type: u1
enums:
  color_type:
    0: greyscale
    2: truecolor
    3: indexed
    4: greyscale_alpha
    6: truecolor_alpha
