/*
 * Converts text between Python strings and the engine's UTF-16 strings. Towards the engine it
 * reads the str's storage directly, by the width of its characters, and refuses a NUL. Towards
 * Python it fills a new str directly when the text has no surrogates, and otherwise leaves the
 * pairs to Python's decoder. The two basic conversions need the caller to hold the interpreter
 * lock.
 */
#include "scripting/scriptlink/text.h"

#include "platform/ZARNScrpt/streams.h"
#include "scripting/scriptlink/gil_guard.h"
#include "scripting/scriptlink/python_errors.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace scriptlink {

bool Utf16FromPyString(PyObject* str, WStr& out) {
    // A str may not have its compact form yet, and the length, kind and data read below are valid
    // only once it does.
    if (PyUnicode_READY(str) < 0)
        return false;
    const Py_ssize_t n = PyUnicode_GET_LENGTH(str);
    const int kind = PyUnicode_KIND(str);
    const void* data = PyUnicode_DATA(str);
    std::u16string text;
    text.resize(static_cast<std::size_t>(n));
    char16_t* to = text.data();
    std::size_t length = 0;
    bool nul = false;
    if (kind == PyUnicode_1BYTE_KIND) {
        const auto* from = static_cast<const Py_UCS1*>(data);
        for (Py_ssize_t i = 0; i < n; ++i) {
            nul |= from[i] == 0;
            // One-byte strings hold Latin-1, whose values equal the first 256 code points, so
            // widening is the whole conversion.
            to[length++] = from[i];
        }
    } else if (kind == PyUnicode_2BYTE_KIND) {
        const auto* from = static_cast<const Py_UCS2*>(data);
        std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(char16_t));
        length = static_cast<std::size_t>(n);
        for (Py_ssize_t i = 0; i < n && !nul; ++i)
            nul = from[i] == 0;
    } else {
        const auto* from = static_cast<const Py_UCS4*>(data);
        for (Py_ssize_t i = 0; i < n; ++i) {
            const Py_UCS4 c = from[i];
            nul |= c == 0;
            if (c >= 0x10000) {
                // The text starts with one unit for each code point and grows by one for each
                // pair. push_back may move the buffer, so the write pointer is fetched again
                // before it is used.
                text.push_back(u'\0'); // room for the pair's second half
                to = text.data();
                // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give 0xD83D and its
                // lower ten, 0x200, give 0xDE00.
                to[length++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                to[length++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                to[length++] = static_cast<char16_t>(c);
            }
        }
    }
    // The output is left as it was when the text is refused.
    if (nul) {
        PyErr_SetString(PyExc_ValueError, "embedded null character");
        return false;
    }
    text.resize(length);
    out = WStr(std::move(text));
    return true;
}

PyObject* PyStringFromUtf16(const char16_t* text, std::size_t length) {
    // Text without surrogates is copied straight into a str of the narrowest kind.
    char16_t widest = 0;
    bool surrogates = false;
    for (std::size_t i = 0; i < length; ++i) {
        widest = std::max(widest, text[i]);
        surrogates |= text[i] >= 0xD800 && text[i] <= 0xDFFF;
    }
    if (!surrogates) {
        // The exact maximum matters, because Python picks the storage from it and expects the
        // narrowest that fits. Below 0x100 that is one byte per character, otherwise two, since a
        // char16_t cannot exceed 0xFFFF.
        PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(length), widest);
        if (!str)
            return nullptr;
        if (widest < 0x100) {
            auto* to = PyUnicode_1BYTE_DATA(str);
            for (std::size_t i = 0; i < length; ++i)
                to[i] = static_cast<Py_UCS1>(text[i]);
        } else {
            std::memcpy(PyUnicode_2BYTE_DATA(str), text, length * sizeof(char16_t));
        }
        return str;
    }
    int byteOrder = -1; // little-endian, as the engine keeps it
    // "surrogatepass" keeps a lone surrogate instead of failing on it. With the byte order given,
    // a leading U+FEFF stays in the text rather than being taken as a byte order mark.
    return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text), static_cast<Py_ssize_t>(length * 2),
                                 "surrogatepass", &byteOrder);
}

PyObject* ToPythonString(const WStr& text) {
    GilGuard gil;
    if (PyObject* str = PyStringFromUtf16(text.data(), static_cast<std::size_t>(text.Length())))
        return str;
    thread_output_stream()->puts(PythonExceptionTraceback(true) + u"\n");
    return PyUnicode_FromString("<error converting to Python string>");
}

} // namespace scriptlink
