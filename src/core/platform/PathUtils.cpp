/*
 * Byte-level path helpers that never touch the file system: trimming, splitting, joining,
 * standardising and comparing paths by whole components, plus UTF-8 checks. trimTrailingSlashes
 * underlies the component functions, so "a/b/" and "a/b" get the same answers. sequenceLength
 * underlies the three UTF-8 functions, which differ only in what they do at a byte where no
 * well-formed sequence starts. standardize first asks isStandard, so a path already in standard
 * form is copied whole rather than split.
 */
#include "platform/PathUtils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qnt::PathUtils {

namespace {

// The path without trailing slashes; "/" stays "/".
std::string_view trimTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

} // namespace

std::string lastComponent(std::string_view path) {
    path = trimTrailingSlashes(path);
    // Checked after trimming, so "///" also gives "/".
    if (path == "/") {
        return "/";
    }
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string extension(std::string_view path) {
    const std::string name = lastComponent(path);
    const auto dot = name.rfind('.');
    // rfind takes the last dot: "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        return {};
    }
    return name.substr(dot + 1);
}

std::string deletingLastComponent(std::string_view path) {
    path = trimTrailingSlashes(path);
    const auto slash = path.rfind('/');
    // A bare name such as "a" has no folder part.
    if (slash == std::string_view::npos) {
        return {};
    }
    if (path == "/") {
        return "/";
    }
    // Trimming again collapses repeated slashes before the last name: "/a//b" cuts to "/a//" and
    // gives "/a". "/a" cuts to "/", which stays "/".
    std::string_view parent = trimTrailingSlashes(path.substr(0, slash + 1));
    return std::string(parent);
}

bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string appending(std::string_view base, std::string_view component) {
    // Leading slashes are dropped so that "/x" joins as "base/x". With an empty base the result is
    // the component alone, a relative path.
    while (!component.empty() && component.front() == '/') {
        component.remove_prefix(1);
    }
    if (base.empty()) {
        return std::string(component);
    }
    base = trimTrailingSlashes(base);
    std::string result(base);
    // After trimming, only "/" still ends in a slash, so "/" and "x" give "/x", not "//x".
    if (result.back() != '/') {
        result += '/';
    }
    result += component;
    return result;
}

namespace {

// Whether path is its own standard form: no empty, "." or ".." part and no slash at its end (but
// for "/" itself). Most paths are, and a path 100,000 levels deep is then not taken apart.
bool isStandard(std::string_view path) {
    if (path == "/") {
        return true;
    }
    // standardize calls this only with a non-empty path.
    std::size_t start = path.front() == '/' ? 1 : 0;
    while (true) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        // An empty part also catches a doubled slash and a trailing one: "a/" yields an empty last
        // part.
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == path.size()) {
            return true;
        }
        start = end + 1;
    }
}

} // namespace

std::string standardize(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    if (isStandard(path)) {
        return std::string(path);
    }
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The "<=" lets the empty part after a trailing slash be read and dropped. The loop ends once
    // start passes the end.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == ".") {
            // nothing: repeated slashes and "." segments vanish
        } else if (part == "..") {
            // A ".." that meets nothing to remove is dropped at an absolute path's root ("/.."
            // gives "/"). "a/../.." pops "a", then keeps the second "..", giving "..".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part); // a relative path keeps the ".." it cannot resolve
            }
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result += parts[i];
    }
    // Only a relative path can come out empty here: "a/.." gives ".".
    if (result.empty()) {
        return ".";
    }
    return result;
}

bool isAbsolute(std::string_view path) {
    return !path.empty() && path[0] == '/';
}

bool isSameOrBelow(std::string_view path, std::string_view ancestor) {
    path = trimTrailingSlashes(path);
    ancestor = trimTrailingSlashes(ancestor);
    // A plain prefix test is not enough: "/ab" starts with "/a", but the check below finds 'b'
    // where a separator is needed and answers false.
    if (ancestor.empty() || path.size() < ancestor.size() || path.substr(0, ancestor.size()) != ancestor) {
        return false;
    }
    // Every absolute path starts with "/", so no separator is needed after it.
    if (path.size() == ancestor.size() || ancestor == "/") {
        return true;
    }
    return path[ancestor.size()] == '/';
}

std::string toLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when none starts there (stray or
// missing continuation bytes, overlong forms, surrogates, values beyond U+10FFFF).
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char c = p[i];
    if (c < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The lead byte picks the length, and its payload bits start cp. minimum is the smallest value
    // that needs that length, so an overlong form is refused: C0 80 decodes to 0, below 0x80.
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of text counts as malformed.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            // Only the one byte is replaced and the scan resumes after it, so a lone E2 followed
            // by "a" yields U+FFFD then "a".
            result += "\xEF\xBF\xBD"; // U+FFFD for each byte that starts no sequence
            ++i;
        } else {
            result.append(text.substr(i, length));
            i += length;
        }
    }
    return result;
}

std::size_t utf8PrefixLength(std::string_view text, std::size_t size) {
    std::size_t end = 0;
    while (end < text.size()) {
        // A byte that starts no sequence counts as 1, so the loop always advances. For "aé" (61 C3
        // A9) with size 2, end reaches 1, then 1 + 2 > 2 stops it: the result is 1.
        const std::size_t length = std::max<std::size_t>(sequenceLength(text, end), 1);
        if (end + length > size) {
            break;
        }
        end += length;
    }
    return end;
}

} // namespace qnt::PathUtils
