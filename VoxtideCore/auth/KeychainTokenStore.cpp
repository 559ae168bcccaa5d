#include "auth/KeychainTokenStore.h"

#include "foundation/JsonCoding.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <coroutine>
#include <deque>
#include <utility>

// The operations are free coroutines over a shared state rather than members, so that
// one keeps the queue and the secret store alive for as long as it runs.
struct detail::TokenStoreState
{
    std::shared_ptr<SecretStore> secrets;
    // One operation runs at a time; the others wait here in call order.
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;
};

namespace {

using State = detail::TokenStoreState;

const QLatin1StringView allAccounts[] = {
    KeychainTokenStore::accessTokenAccount,
    KeychainTokenStore::refreshTokenAccount,
    KeychainTokenStore::expiresAtAccount,
    KeychainTokenStore::identityAccount,
};

// The right to run, held for the length of one operation. Giving it up hands it straight
// to the next waiting operation, which carries on at once.
class Turn
{
public:
    explicit Turn(State &state)
        : m_state(&state)
    {
    }
    Turn(Turn &&other) noexcept
        : m_state(std::exchange(other.m_state, nullptr))
    {
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
    Turn &operator=(Turn &&) = delete;

    ~Turn()
    {
        if (!m_state)
            return;
        if (m_state->waiting.empty()) {
            m_state->busy = false;
            return;
        }
        const std::coroutine_handle<> next = m_state->waiting.front();
        m_state->waiting.pop_front();
        next.resume();
    }

private:
    State *m_state;
};

// Awaited only as a named variable: QCoro passes an awaiter on by reference, and GCC 12
// can end a temporary one's life while the coroutine is suspended on it.
class WaitForTurn
{
public:
    explicit WaitForTurn(State &state)
        : m_state(state)
    {
    }
    [[nodiscard]] bool await_ready() const noexcept
    {
        if (m_state.busy)
            return false;
        m_state.busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { m_state.waiting.push_back(waiter); }
    [[nodiscard]] Turn await_resume() const noexcept { return Turn(m_state); }

private:
    State &m_state;
};

// The secret store's answers treat an empty text as no item.
std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// Writes the item, or removes it when there is no value.
QCoro::Task<bool> put(std::shared_ptr<SecretStore> secrets, QString account, std::optional<QString> value)
{
    if (value)
        co_return co_await secrets->write(std::move(account), std::move(*value));
    co_return co_await secrets->remove(std::move(account));
}

// Every removal is attempted, the access token's first: whatever else is left behind,
// without it no session loads.
QCoro::Task<bool> removeAll(std::shared_ptr<SecretStore> secrets)
{
    bool removedAll = true;
    for (const QLatin1StringView account : allAccounts) {
        const bool removed = co_await secrets->remove(account);
        removedAll = removedAll && removed;
    }
    co_return removedAll;
}

QCoro::Task<bool> saveInTurn(std::shared_ptr<State> state, StoredAuthSession session)
{
    WaitForTurn wait(*state);
    const Turn turn = co_await wait;
    const std::shared_ptr<SecretStore> secrets = state->secrets;

    if (session.accessToken.isEmpty())
        co_return false;
    // A failed write replaces nothing, so the earlier session stays whole.
    if (!co_await secrets->write(KeychainTokenStore::accessTokenAccount, session.accessToken))
        co_return false;

    std::optional<QString> expiry;
    if (session.expiresAt && session.expiresAt->isValid())
        expiry = KeychainTokenStore::expiryText(*session.expiresAt);
    std::optional<QString> identity;
    if (session.identity)
        identity = KeychainTokenStore::identityText(*session.identity);

    // Past this point the new access token is stored: any failure would pair it with what
    // is left of the old session, so the whole session goes instead. (No co_await inside
    // && here: GCC 12 miscompiles a suspension in a short-circuit operand.)
    bool written = co_await put(secrets, KeychainTokenStore::refreshTokenAccount, nonEmpty(session.refreshToken));
    if (written)
        written = co_await put(secrets, KeychainTokenStore::expiresAtAccount, std::move(expiry));
    if (written)
        written = co_await put(secrets, KeychainTokenStore::identityAccount, std::move(identity));
    if (written)
        co_return true;
    (void)co_await removeAll(secrets);
    co_return false;
}

QCoro::Task<std::optional<StoredAuthSession>> loadInTurn(std::shared_ptr<State> state)
{
    WaitForTurn wait(*state);
    const Turn turn = co_await wait;
    const std::shared_ptr<SecretStore> secrets = state->secrets;

    const std::optional<QString> accessToken = nonEmpty(co_await secrets->read(KeychainTokenStore::accessTokenAccount));
    if (!accessToken)
        co_return std::nullopt;
    StoredAuthSession session{*accessToken, std::nullopt, std::nullopt, std::nullopt};
    session.refreshToken = nonEmpty(co_await secrets->read(KeychainTokenStore::refreshTokenAccount));
    if (const auto text = nonEmpty(co_await secrets->read(KeychainTokenStore::expiresAtAccount)))
        session.expiresAt = KeychainTokenStore::expiryDate(*text);
    if (const auto text = nonEmpty(co_await secrets->read(KeychainTokenStore::identityAccount)))
        session.identity = KeychainTokenStore::identityFromText(*text);
    co_return session;
}

QCoro::Task<bool> removeInTurn(std::shared_ptr<State> state)
{
    WaitForTurn wait(*state);
    const Turn turn = co_await wait;
    co_return co_await removeAll(state->secrets);
}

} // namespace

KeychainTokenStore::KeychainTokenStore(std::shared_ptr<SecretStore> secrets)
    : m_state(std::make_shared<State>())
{
    m_state->secrets = std::move(secrets);
}

QCoro::Task<bool> KeychainTokenStore::save(StoredAuthSession session) const
{
    return saveInTurn(m_state, std::move(session));
}

QCoro::Task<std::optional<StoredAuthSession>> KeychainTokenStore::load() const
{
    return loadInTurn(m_state);
}

QCoro::Task<bool> KeychainTokenStore::remove() const
{
    return removeInTurn(m_state);
}

namespace {

QCoro::Task<bool> askAvailable(std::shared_ptr<State> state)
{
    const std::shared_ptr<SecretStore> secrets = state->secrets;
    co_return co_await secrets->isAvailable();
}

} // namespace

QCoro::Task<bool> KeychainTokenStore::isAvailable() const
{
    return askAvailable(m_state);
}

QString KeychainTokenStore::expiryText(const QDateTime &date)
{
    const double seconds = double(date.toMSecsSinceEpoch()) / 1000.0;
    // Fixed notation with no precision given is the shortest text that reads back to the
    // same double, and never an exponent.
    char buffer[400];
    const auto [end, error] = std::to_chars(std::begin(buffer), std::end(buffer), seconds, std::chars_format::fixed);
    if (error != std::errc())
        return {};
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(u'.'))
        text += QLatin1StringView(".0");
    return text;
}

std::optional<QDateTime> KeychainTokenStore::expiryDate(QStringView text)
{
    constexpr qsizetype longestNumber = 64;
    if (text.isEmpty() || text.size() > longestNumber)
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    const char *begin = bytes.constData();
    const char *const end = begin + bytes.size();
    // A plus sign is a number's own; a sign after it is not.
    if (*begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double seconds = 0;
    // from_chars takes no blanks, no hexadecimal and nothing after the number: the whole
    // text must be one decimal number. Non-Latin-1 text arrives as '?' and fails here too.
    const auto [stop, error] = std::from_chars(begin, end, seconds, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(seconds))
        return std::nullopt;
    // Beyond about three million years the milliseconds would no longer fit a date.
    const double milliseconds = std::round(seconds * 1000.0);
    if (std::abs(milliseconds) > 1e17)
        return std::nullopt;
    QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), QTimeZone::utc());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString KeychainTokenStore::identityText(const AccountIdentity &identity)
{
    return QString::fromUtf8(Json::serialize(identity.toJson()));
}

std::optional<AccountIdentity> KeychainTokenStore::identityFromText(const QString &text)
{
    const std::optional<QJsonObject> object = Json::parseObject(text.toUtf8());
    if (!object)
        return std::nullopt;
    try {
        return AccountIdentity::fromJson(*object);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}
