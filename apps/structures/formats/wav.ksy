# SPDX-License-Identifier: MIT
# WAV: the RIFF header, then chunks; the fmt chunk's fields are read out, odd chunks padded to even.
meta:
  id: wav
  title: RIFF WAVE audio
  file-extension: wav
  endian: le
  encoding: ASCII
seq:
  - id: riff
    contents: 'RIFF'
  - id: file_size
    type: u4
  - id: wave
    contents: 'WAVE'
  - id: chunks
    type: chunk
    repeat: eos
types:
  chunk:
    seq:
      - id: id
        type: str
        size: 4
      - id: len
        type: u4
      - id: fmt
        type: fmt
        size: len
        if: id == "fmt "
      - id: body
        size: len
        if: id != "fmt "
      - id: pad
        type: u1
        if: len % 2 == 1 and not _io.eof
  fmt:
    seq:
      - id: format
        type: u2
        enum: format
      - id: channels
        type: u2
      - id: sample_rate
        type: u4
      - id: byte_rate
        type: u4
      - id: block_align
        type: u2
      - id: bits_per_sample
        type: u2
enums:
  format:
    1: pcm
    3: ieee_float
    6: alaw
    7: mulaw
    0xfffe: extensible
