/*
 * Cuts a path into drive, folder, name and extension and joins such parts again, working on the
 * text alone. Splitting scans the path once and hands neighbouring ranges to a bounded copy;
 * joining appends piece after piece until one does not fit.
 */
#include "platform/crt/SplitPath.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Copies [begin, end) into out (size bytes), cut to fit and terminated.
void CopyPart(const char* begin, const char* end, char* out, size_t size) {
    if (!out) return;
    size_t n = static_cast<size_t>(end - begin);
    // One byte stays reserved for the terminator, so a 300-byte name keeps its first 255 bytes.
    if (n > size - 1) n = size - 1;
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

}  // namespace

void CrtSplitPath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) path = "";
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':') {
        CopyPart(p, p + 2, drive, kCrtMaxDrive);
        p += 2;
    } else {
        CopyPart(p, p, drive, kCrtMaxDrive);
    }

    // The folder runs to the last separator; the extension from the last '.'
    // after it.
    const char* lastSeparator = nullptr;
    const char* lastDot = nullptr;
    for (const char* q = p; *q; ++q) {
        if (IsSeparator(*q)) {
            lastSeparator = q;
            // A dot inside a folder starts no extension: in "a.b\c" the dot is forgotten at the
            // separator.
            lastDot = nullptr;
        } else if (*q == '.') {
            lastDot = q;
        }
    }
    const char* nameStart = lastSeparator ? lastSeparator + 1 : p;
    const char* end = nameStart + std::strlen(nameStart);
    CopyPart(p, nameStart, dir, kCrtMaxDir);
    // Without a dot the name runs to the end and the extension range is empty.
    const char* nameEnd = lastDot ? lastDot : end;
    CopyPart(nameStart, nameEnd, fname, kCrtMaxFname);
    CopyPart(nameEnd, end, ext, kCrtMaxExt);
}

bool CrtMakePath(char* path, size_t capacity, const char* drive, const char* dir, const char* fname,
                 const char* ext) {
    if (!path || capacity == 0) return false;
    size_t used = 0;
    bool fits = true;
    auto put = [&](const char* text, size_t n) {
        if (!fits) return;
        // used never exceeds capacity - 1, so the subtraction cannot wrap and the terminator keeps
        // its byte.
        if (n > capacity - 1 - used) {
            fits = false;
            return;
        }
        std::memcpy(path + used, text, n);
        used += n;
    };

    if (drive && drive[0]) {
        put(drive, 1);
        put(":", 1);
    }
    if (dir && dir[0]) {
        size_t n = std::strlen(dir);
        put(dir, n);
        if (!IsSeparator(dir[n - 1])) put("\\", 1);
    }
    if (fname && fname[0]) put(fname, std::strlen(fname));
    if (ext && ext[0]) {
        if (ext[0] != '.') put(".", 1);
        put(ext, std::strlen(ext));
    }
    path[fits ? used : 0] = '\0';
    return fits;
}
