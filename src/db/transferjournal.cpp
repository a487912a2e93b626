#include "db/transferjournal.h"

#include "app/langtext.h"

#include <array>
#include <utility>

namespace dm {

namespace {

constexpr std::array<std::pair<TurnOperation, const char16_t*>, 4> kOperations{{
    {TurnOperation::Upload, u"upload"},
    {TurnOperation::Totals, u"totals"},
    {TurnOperation::Download, u"download"},
    {TurnOperation::Check, u"check"},
}};

constexpr std::array<std::pair<TurnResult, const char16_t*>, 6> kResults{{
    {TurnResult::Completed, u"completed"},
    {TurnResult::Stopped, u"stopped"},
    {TurnResult::NoReply, u"no-reply"},
    {TurnResult::ConnectionFailed, u"connection-failed"},
    {TurnResult::Cancelled, u"cancelled"},
    {TurnResult::Failed, u"failed"},
}};

} // namespace

QString operationWord(TurnOperation operation) {
    for (const auto& [op, word] : kOperations)
        if (op == operation)
            return QString::fromUtf16(word);
    return QString();
}

std::optional<TurnOperation> operationFromWord(const QString& word) {
    for (const auto& [op, w] : kOperations)
        if (word == QStringView(w))
            return op;
    return std::nullopt;
}

QString resultWord(TurnResult result) {
    for (const auto& [r, word] : kResults)
        if (r == result)
            return QString::fromUtf16(word);
    return QString();
}

std::optional<TurnResult> resultFromWord(const QString& word) {
    for (const auto& [r, w] : kResults)
        if (word == QStringView(w))
            return r;
    return std::nullopt;
}

QString resultText(TurnResult result) {
    switch (result) {
    case TurnResult::Completed:
        return LangText(u"Fleet", u"ResultCompleted", u"Completed");
    case TurnResult::Stopped:
        return LangText(u"Fleet", u"ResultStopped", u"Stopped by the scales");
    case TurnResult::NoReply:
        return LangText(u"Fleet", u"ResultNoReply", u"No reply");
    case TurnResult::ConnectionFailed:
        return LangText(u"Fleet", u"ResultConnectionFailed", u"Connection failed");
    case TurnResult::Cancelled:
        return LangText(u"Fleet", u"ResultCancelled", u"Cancelled");
    case TurnResult::Failed:
        break;
    }
    return LangText(u"Fleet", u"ResultFailed", u"Failed");
}

} // namespace dm
