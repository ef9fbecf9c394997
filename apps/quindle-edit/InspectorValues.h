// SPDX-License-Identifier: MIT
// The data inspector's conversions: the bytes at the caret read as each of the inspector's
// types, and a typed value turned back into the bytes it stands for. Pure functions of the
// bytes, the byte order and the code page; nothing here touches a window or the control.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

enum class TInspectorField {
  Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64,
  Float32, Float64, Float80, Real48,
  Binary, Octal, CodePageChar, Utf8, Utf16LE, Utf16BE,
};

inline constexpr TInspectorField AllInspectorFields[] = {
    TInspectorField::Int8,    TInspectorField::UInt8,   TInspectorField::Int16,   TInspectorField::UInt16,
    TInspectorField::Int32,   TInspectorField::UInt32,  TInspectorField::Int64,   TInspectorField::UInt64,
    TInspectorField::Float32, TInspectorField::Float64, TInspectorField::Float80, TInspectorField::Real48,
    TInspectorField::Binary,  TInspectorField::Octal,   TInspectorField::CodePageChar,
    TInspectorField::Utf8,    TInspectorField::Utf16LE, TInspectorField::Utf16BE,
};

// What a field stands beside in the inspector ("Int16", "UTF-8", ...).
QString InspectorFieldName(TInspectorField field);

// What is shown when the bytes run out before the value does.
inline const QString PastTheEnd = QStringLiteral("\u2014");

// The bytes from the caret to the end of the data (or fewer, as many as the widest type needs)
// read as the field; PastTheEnd when they are too few. bigEndian applies to the integers and the
// IEEE floats; codePage to CodePageChar.
QString FormatInspectorField(TInspectorField field, std::string_view bytes, bool bigEndian, int codePage);

// The bytes a typed value stands for, in the field's format; on failure false with the reason
// in error (a value out of the type's range, text that is no value of it).
bool ParseInspectorField(TInspectorField field, const QString& text, bool bigEndian, int codePage,
                         std::string& bytes, QString& error);
