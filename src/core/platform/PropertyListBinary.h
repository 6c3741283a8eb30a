#pragma once

#include "platform/PropertyList.h"

#include <string>

// The writer of the binary property-list form ("bplist00"). The parsing library has a writer of
// its own, but it writes each array or dictionary once per place it occurs, and compares every
// such container with every other one it has written: a list that refers to one empty dictionary
// 900,000 times (900 KB) takes it half a minute and comes out seven times as large.
namespace qnt::PropertyListBinary {

// Seconds between 1970-01-01 and the format's epoch, 2001-01-01.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// The binary form of value: every distinct value (string, number, date, data, array or
// dictionary, equal ones counted as one) written once and referred to wherever it occurs, so a
// list reads back as large as it was read, in time and memory in proportion to its values.
// Strings are written as ASCII where they are, else as UTF-16 (a byte that is no UTF-8 becomes
// U+FFFD). Values nested deeper than maxDepth, dates that are not finite numbers and null values are
// left out of their container; empty when value itself is null or left out.
[[nodiscard]] std::string write(const PlistValue& value, int maxDepth);

} // namespace qnt::PropertyListBinary
