#pragma once

#include "SpicyLyricsResult.h"

#include "core/Endpoints.h"
#include "core/UserError.h"

#include <QByteArray>
#include <QJsonParseError>
#include <QString>

namespace vt {

// A reply body that is not JSON (or whose top level is neither an object nor
// an array), as the JSON reader reports it.
class JsonReadError : public UserError {
public:
    explicit JsonReadError(const QJsonParseError& error);

    const QJsonParseError& error() const { return m_error; }

private:
    QJsonParseError m_error;
};

namespace SpicyLyricsService {

// Reply parsing. Throws JsonReadError for a body that is not JSON, otherwise
// SpicyLyricsError. Every line and word gets a new id.
SpicyLyricsResult parse(const QByteArray& body, const QString& expectedID,
                        const Endpoints& endpoints = Endpoints::shipped());

} // namespace SpicyLyricsService

} // namespace vt
