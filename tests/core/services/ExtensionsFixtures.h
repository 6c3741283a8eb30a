#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace qnt::test {

// The bytes of a file under tests/fixtures/ ("" when it is missing).
inline std::string readFixture(const std::string& relative) {
    std::ifstream in(std::string(QNT_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

} // namespace qnt::test
