# SPDX-License-Identifier: MIT
# GIF: the header, the logical screen with its global colour table, then blocks (images and
# extensions, their data in sub-blocks) up to the trailer.
meta:
  id: gif
  title: Graphics Interchange Format
  file-extension: gif
  endian: le
  encoding: ASCII
seq:
  - id: magic
    contents: 'GIF'
  - id: version
    type: str
    size: 3
  - id: screen
    type: logical_screen
  - id: global_color_table
    size: 3 * (1 << ((screen.flags & 7) + 1))
    if: (screen.flags & 0x80) != 0
  - id: blocks
    type: block
    repeat: until
    repeat-until: _.block_type == block_type::end_of_file or _io.eof
types:
  logical_screen:
    seq:
      - id: width
        type: u2
      - id: height
        type: u2
      - id: flags
        type: u1
      - id: bg_color_index
        type: u1
      - id: pixel_aspect_ratio
        type: u1
  block:
    seq:
      - id: block_type
        type: u1
        enum: block_type
      - id: image
        type: image
        if: block_type == block_type::local_image_descriptor
      - id: extension
        type: extension
        if: block_type == block_type::extension
  image:
    seq:
      - id: left
        type: u2
      - id: top
        type: u2
      - id: width
        type: u2
      - id: height
        type: u2
      - id: flags
        type: u1
      - id: local_color_table
        size: 3 * (1 << ((flags & 7) + 1))
        if: (flags & 0x80) != 0
      - id: lzw_min_code_size
        type: u1
      - id: subblocks
        type: subblock
        repeat: until
        repeat-until: _.len == 0
  extension:
    seq:
      - id: label
        type: u1
        enum: extension_label
      - id: subblocks
        type: subblock
        repeat: until
        repeat-until: _.len == 0
  subblock:
    seq:
      - id: len
        type: u1
      - id: bytes
        size: len
enums:
  block_type:
    0x21: extension
    0x2c: local_image_descriptor
    0x3b: end_of_file
  extension_label:
    0x01: plain_text
    0xf9: graphic_control
    0xfe: comment
    0xff: application
