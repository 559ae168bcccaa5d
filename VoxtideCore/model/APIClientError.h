#pragma once

#include "model/AccountRestriction.h"
#include "model/APIErrorBody.h"
#include "model/LibraryErrorCode.h"
#include "model/SignInReason.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// Every failure of the back-end client that is not a transport error.
//
// The error holds only its case, the status, the body text and whether the server said
// the body is a web page; everything else a
// caller wants (code, library code, restriction, the user-facing text) is read
// from those on demand, so nothing can go stale.
class APIClientError final : public std::exception
{
public:
    enum class Kind {
        httpStatus,        // the back end answered outside 2xx, or a local refusal (401)
        invalidBaseURL,    // a request URL could not be formed from the base URL
        invalidResponse,   // not HTTP, undecodable, repeated cursor, or an argument refused before sending
        noAcceptedTargets, // the back end accepted none of the requested target languages
    };

    // `servedAsWebPage`: the answer's content type was text/html.
    [[nodiscard]] static APIClientError httpStatus(int statusCode, QString bodyText, bool servedAsWebPage = false);
    [[nodiscard]] static APIClientError invalidBaseURL() { return APIClientError(Kind::invalidBaseURL); }
    [[nodiscard]] static APIClientError invalidResponse() { return APIClientError(Kind::invalidResponse); }
    [[nodiscard]] static APIClientError noAcceptedTargets() { return APIClientError(Kind::noAcceptedTargets); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::optional<int> statusCode() const;
    [[nodiscard]] const QString &bodyText() const { return m_bodyText; } // empty except for httpStatus
    // Whether the body is an HTML page (a proxy's or a server's error page) rather than
    // an answer of the back end: served as text/html, or it opens with "<!doctype" or
    // "<html" (in any letter case) after white space. Such a page is never shown.
    [[nodiscard]] bool bodyIsWebPage() const;

    // The text the user sees; never empty.
    [[nodiscard]] QString errorDescription() const;
    // The descriptions that ask the user to sign in: the service's demand for an account,
    // and a refusal of the credentials (401) that gives no other reason.
    [[nodiscard]] static QString signInRequiredDescription();
    [[nodiscard]] static QString notSignedInDescription();
    // Whether `description` is one of the two.
    [[nodiscard]] static bool asksToSignIn(const QString &description);
    [[nodiscard]] std::optional<APIErrorBody> errorBody() const;
    [[nodiscard]] std::optional<QString> errorCode() const;
    [[nodiscard]] std::optional<LibraryErrorCode> libraryErrorCode() const;
    [[nodiscard]] std::optional<SignInReason> signInReason() const;
    [[nodiscard]] std::optional<AccountRestriction> accountRestriction() const;

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const APIClientError &a, const APIClientError &b)
    {
        return a.m_kind == b.m_kind && a.m_statusCode == b.m_statusCode && a.m_bodyText == b.m_bodyText
               && a.m_servedAsWebPage == b.m_servedAsWebPage;
    }

private:
    explicit APIClientError(Kind kind, int statusCode = 0, QString bodyText = {}, bool servedAsWebPage = false);

    Kind m_kind;
    int m_statusCode;
    QString m_bodyText;
    bool m_servedAsWebPage;
    QByteArray m_what;
};
