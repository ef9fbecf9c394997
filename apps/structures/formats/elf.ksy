# SPDX-License-Identifier: MIT
# ELF, little-endian, 32 or 64 bits: the file header, then the program and section headers
# where the header says they are.
meta:
  id: elf
  title: Executable and Linkable Format (little-endian)
  endian: le
seq:
  - id: magic
    contents: [0x7f, 'ELF']
  - id: bits
    type: u1
    enum: bits
  - id: data
    contents: [1]
  - id: header
    type: header
types:
  header:
    seq:
      - id: ei_version
        type: u1
      - id: abi
        type: u1
      - id: abi_version
        type: u1
      - id: pad
        size: 7
      - id: e_type
        type: u2
        enum: obj_type
      - id: machine
        type: u2
      - id: e_version
        type: u4
      - id: entry_point32
        type: u4
        if: _root.bits == bits::b32
      - id: ph_offset32
        type: u4
        if: _root.bits == bits::b32
      - id: sh_offset32
        type: u4
        if: _root.bits == bits::b32
      - id: entry_point64
        type: u8
        if: _root.bits == bits::b64
      - id: ph_offset64
        type: u8
        if: _root.bits == bits::b64
      - id: sh_offset64
        type: u8
        if: _root.bits == bits::b64
      - id: flags
        type: u4
      - id: e_ehsize
        type: u2
      - id: ph_entry_size
        type: u2
      - id: ph_num
        type: u2
      - id: sh_entry_size
        type: u2
      - id: sh_num
        type: u2
      - id: sh_strndx
        type: u2
    instances:
      ph_offset:
        value: '_root.bits == bits::b64 ? ph_offset64 : ph_offset32'
      sh_offset:
        value: '_root.bits == bits::b64 ? sh_offset64 : sh_offset32'
  program_header:
    seq:
      - id: p_type
        type: u4
        enum: ph_type
      - id: flags64
        type: u4
        if: _root.bits == bits::b64
      - id: offset32
        type: u4
        if: _root.bits == bits::b32
      - id: vaddr32
        type: u4
        if: _root.bits == bits::b32
      - id: paddr32
        type: u4
        if: _root.bits == bits::b32
      - id: filesz32
        type: u4
        if: _root.bits == bits::b32
      - id: memsz32
        type: u4
        if: _root.bits == bits::b32
      - id: flags32
        type: u4
        if: _root.bits == bits::b32
      - id: align32
        type: u4
        if: _root.bits == bits::b32
      - id: offset64
        type: u8
        if: _root.bits == bits::b64
      - id: vaddr64
        type: u8
        if: _root.bits == bits::b64
      - id: paddr64
        type: u8
        if: _root.bits == bits::b64
      - id: filesz64
        type: u8
        if: _root.bits == bits::b64
      - id: memsz64
        type: u8
        if: _root.bits == bits::b64
      - id: align64
        type: u8
        if: _root.bits == bits::b64
  section_header:
    seq:
      - id: name_offset
        type: u4
      - id: sh_type
        type: u4
        enum: sh_type
      - id: flags32
        type: u4
        if: _root.bits == bits::b32
      - id: addr32
        type: u4
        if: _root.bits == bits::b32
      - id: offset32
        type: u4
        if: _root.bits == bits::b32
      - id: size32
        type: u4
        if: _root.bits == bits::b32
      - id: flags64
        type: u8
        if: _root.bits == bits::b64
      - id: addr64
        type: u8
        if: _root.bits == bits::b64
      - id: offset64
        type: u8
        if: _root.bits == bits::b64
      - id: size64
        type: u8
        if: _root.bits == bits::b64
      - id: linked_section
        type: u4
      - id: info
        type: u4
      - id: align32
        type: u4
        if: _root.bits == bits::b32
      - id: align64
        type: u8
        if: _root.bits == bits::b64
      - id: entry_size32
        type: u4
        if: _root.bits == bits::b32
      - id: entry_size64
        type: u8
        if: _root.bits == bits::b64
instances:
  program_headers:
    pos: header.ph_offset
    size: header.ph_entry_size
    type: program_header
    repeat: expr
    repeat-expr: header.ph_num
  section_headers:
    pos: header.sh_offset
    size: header.sh_entry_size
    type: section_header
    repeat: expr
    repeat-expr: header.sh_num
enums:
  bits:
    1: b32
    2: b64
  obj_type:
    0: none
    1: relocatable
    2: executable
    3: shared
    4: core
  ph_type:
    0: null_type
    1: load
    2: dynamic
    3: interp
    4: note
    5: shlib
    6: phdr
    7: tls
    0x6474e550: gnu_eh_frame
    0x6474e551: gnu_stack
    0x6474e552: gnu_relro
    0x6474e553: gnu_property
  sh_type:
    0: null_type
    1: progbits
    2: symtab
    3: strtab
    4: rela
    5: hash
    6: dynamic
    7: note
    8: nobits
    9: rel
    11: dynsym
    14: init_array
    15: fini_array
