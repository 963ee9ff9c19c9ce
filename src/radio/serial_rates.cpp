/*
 * Joins the table's rate texts, with " or " before the last of several.
 */
#include "radio/serial_rates.h"

#include <string>

std::string SerialRateList()
{
    std::string list;
    for (size_t i = 0; i < kSerialRates.size(); ++i) {
        if (i > 0) list += i + 1 == kSerialRates.size() ? " or " : ", ";
        list += kSerialRates[i].text;
    }
    return list;
}
