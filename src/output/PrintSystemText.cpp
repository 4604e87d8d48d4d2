/*
 * Chooses the message by the answer's state; the texts for silence and absence name the server.
 */
#include "output/PrintSystemText.h"

#include "platform/Cp932.h"

std::string PrintSystemFailure(const TPrintSystemAnswer& answer) {
    const std::string system = Sjis("印刷システム (CUPS: ") + Utf8ToCp932(answer.Server) + ")";
    switch (answer.State) {
    case TPrintSystemAnswer::Silent:
        // Whole seconds, rounded down.
        return system + Sjis(" が ") + std::to_string(PrintSystemBoundMs / 1000) +
               Sjis(" 秒待っても応答しません");
    case TPrintSystemAnswer::Absent:
        return system + Sjis(" に接続できません");
    case TPrintSystemAnswer::Cancelled:
        return "";
    case TPrintSystemAnswer::Answers:
        break;
    }
    // Only Answers gets here; SubmitSpool takes an empty text as success.
    return Utf8ToCp932(answer.Reason);
}
