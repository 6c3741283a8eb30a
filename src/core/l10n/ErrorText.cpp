/*
 * Turns errno values into interface-language messages. Common file, folder and mount errors have
 * their own translated texts, and any other value falls back to a translated pattern that names
 * the error.
 */
#include "l10n/ErrorText.h"

#include "l10n/L10n.h"

#include <cerrno>
#include <cstring>

namespace qnt {

// Each listed case passes its source text through L10n::t, so the message follows the interface
// language in force at the call.
std::string errorText(int error) {
    // The errors a file, a folder or a mount can give when a file is looked at, made, written or
    // renamed.
    switch (error) {
    case EPERM:
        return L10n::t("不允许的操作");
    case ENOENT:
        return L10n::t("没有那个文件或目录");
    case EIO:
        return L10n::t("输入/输出错误");
    case ENXIO:
        return L10n::t("没有那个设备或地址");
    case EBADF:
        return L10n::t("错误的文件描述符");
    // Where EWOULDBLOCK equals EAGAIN, or ENOTSUP equals EOPNOTSUPP, those errors get the same
    // text as the listed value.
    case EAGAIN:
        return L10n::t("资源暂时不可用");
    case ENOMEM:
        return L10n::t("无法分配内存");
    case EACCES:
        return L10n::t("权限不够");
    case EBUSY:
        return L10n::t("设备或资源忙");
    case EEXIST:
        return L10n::t("文件已存在");
    case EXDEV:
        return L10n::t("无效的跨设备链接");
    case ENODEV:
        return L10n::t("没有那个设备");
    case ENOTDIR:
        return L10n::t("不是目录");
    case EISDIR:
        return L10n::t("是一个目录");
    case EINVAL:
        return L10n::t("无效的参数");
    case ENFILE:
        return L10n::t("系统中打开的文件过多");
    case EMFILE:
        return L10n::t("打开的文件过多");
    case ETXTBSY:
        return L10n::t("文本文件忙");
    case EFBIG:
        return L10n::t("文件过大");
    case ENOSPC:
        return L10n::t("设备上没有空间");
    case EROFS:
        return L10n::t("只读文件系统");
    case EMLINK:
        return L10n::t("过多的链接");
    case ENAMETOOLONG:
        return L10n::t("文件名过长");
    case ENOTEMPTY:
        return L10n::t("目录非空");
    case ELOOP:
        return L10n::t("符号链接的层数过多");
    case EDQUOT:
        return L10n::t("超出磁盘配额");
    case ESTALE:
        return L10n::t("过旧的文件句柄");
    case EOPNOTSUPP:
        return L10n::t("不支持的操作");
    case EINTR:
        return L10n::t("被中断的系统调用");
    case ENOTCONN:
        return L10n::t("传输端点尚未连接");
    case ETIMEDOUT:
        return L10n::t("连接超时");
    case EUCLEAN:
        return L10n::t("结构需要清理");
    case EOVERFLOW:
        return L10n::t("对已定义的数据类型来说值过大");
    case ENOLCK:
        return L10n::t("没有可用的锁");
    default:
        break;
    }
    // strerrorname_np gives the symbolic name, such as "EPROTO", or null for a number it does not
    // know; then the decimal value is used, e.g. 9999 fills the pattern with "9999".
    const char* name = ::strerrorname_np(error);
    return L10n::format("系统错误 %@", {name != nullptr ? std::string(name) : std::to_string(error)});
}

} // namespace qnt
