#include "services/BookmarkStore.h"

#include "platform/PathUtils.h"
#include "platform/UserDatabase.h"

namespace qnt {

std::string BookmarkStore::realHomeDirectory() {
    const std::string login = UserDatabase::loginName();
    if (auto home = UserDatabase::homeDirectory(login); home && !home->empty()) {
        return PathUtils::standardize(*home);
    }
    return "/Users/" + login;
}

} // namespace qnt
