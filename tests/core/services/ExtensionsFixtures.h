#pragma once

#include "services/ExtensionsScanner.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qnt::test {

// The bytes of a file under tests/fixtures/ ("" when it is missing).
inline std::string readFixture(const std::string& relative) {
    std::ifstream in(std::string(QNT_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// An XML property list whose top-level dictionary holds body.
inline std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

// One string entry of a property-list dictionary.
inline std::string entry(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>\n";
}

// A tool runner that answers with captured outputs and nothing for any other tool.
inline ExtensionsScanner::ToolRunner cannedTools(std::map<std::string, std::string> outputs) {
    return [outputs = std::move(outputs)](const std::string& tool, const std::vector<std::string>& arguments) {
        std::string commandLine = tool;
        for (const std::string& argument : arguments) {
            commandLine += " " + argument;
        }
        auto it = outputs.find(commandLine);
        return it == outputs.end() ? std::string() : it->second;
    };
}

} // namespace qnt::test
