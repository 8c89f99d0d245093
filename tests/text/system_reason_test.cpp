#include "text/system_reason.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

// The reasons users met in English before, each in its Russian words; a
// number the table does not know is named, never left to the C library.
TEST(SystemReason, EveryErrorIsSaidInRussian)
{
    struct Case {
        int error;
        const char* reason;
    };
    const Case cases[] = {
        {EPIPE, "читатель канала закрыл его"},
        {ELOOP, "слишком много символических ссылок подряд"},
        {EBUSY, "файл или устройство заняты"},
        {ENXIO, "нет такого устройства или адреса"},
        {ENOLCK, "нет доступных блокировок файлов"},
        {ENOSPC, "на диске нет места"},
        {EAGAIN, "ресурс временно недоступен"},
        {0, "системная ошибка 0"},
        {9999, "системная ошибка 9999"},
        {-1, "системная ошибка -1"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(SystemReason(k.error), k.reason) << k.error;
    // No Latin letter in any reason the system can give.
    for (int error = 1; error < 256; ++error) {
        const std::string reason = SystemReason(error);
        EXPECT_FALSE(reason.empty()) << error;
        EXPECT_TRUE(std::none_of(reason.begin(), reason.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) << error << ": " << reason;
    }
}
