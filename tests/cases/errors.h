// GetError: the message of every code, as the Chinese text (UTF-8, in this
// file) and as the GBK bytes the library hands out.  The GBK bytes were
// made from the text with iconv, and the native test converts the text
// again and compares, so neither column can drift from the other.
#pragma once
#include <climits>
#include <cstddef>

#include "velmora.h"

namespace cases {

struct ErrorText {
    int code;
    const char *utf8;  // nullptr: no message, GetError gives an empty text
    const char *gbk;
};

inline constexpr ErrorText kErrorTexts[] = {
    {VELMORA_ERR_NOT_CONNECTED, "未连接打印机", "\xce\xb4\xc1\xac\xbd\xd3\xb4\xf2\xd3\xa1\xbb\xfa"},
    {VELMORA_ERR_SERIAL_SETUP, "打开串口失败", "\xb4\xf2\xbf\xaa\xb4\xae\xbf\xda\xca\xa7\xb0\xdc"},
    {VELMORA_ERR_NO_FILE, "文件不存在", "\xce\xc4\xbc\xfe\xb2\xbb\xb4\xe6\xd4\xda"},
    {VELMORA_ERR_ARGUMENT, "参数错误或超出取值范围",
     "\xb2\xce\xca\xfd\xb4\xed\xce\xf3\xbb\xf2\xb3\xac\xb3\xf6\xc8\xa1\xd6\xb5\xb7\xb6\xce\xa7"},
    {VELMORA_ERR_NOT_BITMAP, "不是位图文件", "\xb2\xbb\xca\xc7\xce\xbb\xcd\xbc\xce\xc4\xbc\xfe"},
    {VELMORA_ERR_16_COLOUR, "不支持16色位图",
     "\xb2\xbb\xd6\xa7\xb3\xd6"
     "16"
     "\xc9\xab\xce\xbb\xcd\xbc"},
    {VELMORA_ERR_NO_MEMORY, "分配内存失败", "\xb7\xd6\xc5\xe4\xc4\xda\xb4\xe6\xca\xa7\xb0\xdc"},
    {VELMORA_ERR_ACCESS_DENIED, "无权访问设备", "\xce\xde\xc8\xa8\xb7\xc3\xce\xca\xc9\xe8\xb1\xb8"},
    {VELMORA_ERR_UNSUPPORTED, "此命令集不支持", "\xb4\xcb\xc3\xfc\xc1\xee\xbc\xaf\xb2\xbb\xd6\xa7\xb3\xd6"},
    {0, nullptr, ""},
    {1, nullptr, ""},
    {-100, nullptr, ""},
    {INT_MIN, nullptr, ""},
    {INT_MAX, nullptr, ""},
};

// The block GetError hands out: 256 pointer-sized elements.
constexpr std::size_t kErrorBlockSize = 256 * sizeof(void *);

}  // namespace cases
