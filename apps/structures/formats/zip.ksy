# SPDX-License-Identifier: MIT
# ZIP: sections one after the other, each "PK" and a two-byte kind: local file headers with their
# data, data descriptors, central directory entries and the end of the central directory.
meta:
  id: zip
  title: ZIP archive
  file-extension: zip
  endian: le
  encoding: UTF-8
seq:
  - id: sections
    type: section
    repeat: until
    repeat-until: _.section_type == section_type::end_of_central_dir or _io.eof
types:
  section:
    seq:
      - id: magic
        contents: 'PK'
      - id: section_type
        type: u2
        enum: section_type
      - id: local_file
        type: local_file
        if: section_type == section_type::local_file
      - id: central_dir_entry
        type: central_dir_entry
        if: section_type == section_type::central_dir_entry
      - id: end_of_central_dir
        type: end_of_central_dir
        if: section_type == section_type::end_of_central_dir
      - id: data_descriptor
        type: data_descriptor
        if: section_type == section_type::data_descriptor
  local_file:
    seq:
      - id: version
        type: u2
      - id: flags
        type: u2
      - id: compression
        type: u2
        enum: compression
      - id: file_mod_time
        type: u2
      - id: file_mod_date
        type: u2
      - id: crc32
        type: u4
      - id: compressed_size
        type: u4
      - id: uncompressed_size
        type: u4
      - id: file_name_len
        type: u2
      - id: extra_len
        type: u2
      - id: file_name
        type: str
        size: file_name_len
      - id: extra
        size: extra_len
      - id: body
        size: compressed_size
  central_dir_entry:
    seq:
      - id: version_made_by
        type: u2
      - id: version_needed
        type: u2
      - id: flags
        type: u2
      - id: compression
        type: u2
        enum: compression
      - id: file_mod_time
        type: u2
      - id: file_mod_date
        type: u2
      - id: crc32
        type: u4
      - id: compressed_size
        type: u4
      - id: uncompressed_size
        type: u4
      - id: file_name_len
        type: u2
      - id: extra_len
        type: u2
      - id: comment_len
        type: u2
      - id: disk_number_start
        type: u2
      - id: int_file_attr
        type: u2
      - id: ext_file_attr
        type: u4
      - id: ofs_local_header
        type: s4
      - id: file_name
        type: str
        size: file_name_len
      - id: extra
        size: extra_len
      - id: comment
        type: str
        size: comment_len
  data_descriptor:
    seq:
      - id: crc32
        type: u4
      - id: compressed_size
        type: u4
      - id: uncompressed_size
        type: u4
  end_of_central_dir:
    seq:
      - id: disk_of_end_of_central_dir
        type: u2
      - id: disk_of_central_dir
        type: u2
      - id: num_central_dir_entries_on_disk
        type: u2
      - id: num_central_dir_entries_total
        type: u2
      - id: len_central_dir
        type: u4
      - id: ofs_central_dir
        type: u4
      - id: comment_len
        type: u2
      - id: comment
        type: str
        size: comment_len
enums:
  section_type:
    0x0201: central_dir_entry
    0x0403: local_file
    0x0605: end_of_central_dir
    0x0807: data_descriptor
  compression:
    0: none
    8: deflated
    12: bzip2
    14: lzma
