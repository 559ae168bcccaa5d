// What the floating captions window asks of a real X server: read back through xcb from the
// server itself. The test runs this binary again on a private Xvfb with the xcb platform,
// where the window test proper runs; without Xvfb it is skipped.
#include "audio/PrivateXServer.h"
#include "captions/CaptionsPanel.h"
#include "captions/CaptionsPanelContent.h"
#include "kit/WindowCompositing.h"
#include "workbench/WorkbenchWindowTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

using namespace WorkbenchWindowTest;

namespace {

constexpr char childVariable[] = "VOXTIDE_CAPTIONS_PANEL_X11_CHILD";

// The window's properties as the X server holds them.
class XProperties
{
public:
    XProperties()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~XProperties() { xcb_disconnect(m_connection); }
    XProperties(const XProperties &) = delete;
    XProperties &operator=(const XProperties &) = delete;

    [[nodiscard]] bool isConnected() const { return !xcb_connection_has_error(m_connection); }

    [[nodiscard]] xcb_atom_t atom(const char *name) const
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name),
                                  nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The first number of a CARDINAL property; none without one.
    [[nodiscard]] std::optional<quint32> cardinal(xcb_window_t window, const char *property) const
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 1),
                nullptr),
            &free);
        if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(quint32)))
            return std::nullopt;
        return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    }

    // The atoms listed in an ATOM[] property.
    [[nodiscard]] QList<xcb_atom_t> atoms(xcb_window_t window, const char *property) const
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64),
                                   nullptr),
            &free);
        QList<xcb_atom_t> found;
        if (!reply)
            return found;
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        for (int n = 0; n < xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t)); ++n)
            found.append(values[n]);
        return found;
    }

    [[nodiscard]] QSize size(xcb_window_t window) const
    {
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> reply(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &free);
        return reply ? QSize(reply->width, reply->height) : QSize();
    }

    // Makes a window of this connection the owner of `selection`, as a compositor does.
    [[nodiscard]] bool ownSelection(const char *selection) const
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, owner, atom(selection), XCB_CURRENT_TIME);
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom(selection)),
                                          nullptr),
            &free);
        return reply && reply->owner == owner;
    }

private:
    xcb_connection_t *m_connection;
};

class CaptionsPanelOnX11 : public WindowTest
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(childVariable))
            GTEST_SKIP() << "runs on the private X server of CaptionsPanelX11.KeepsTheWindowAboveTheMainWindowAndSquaresItWithoutACompositor";
        WindowTest::SetUp();
    }
};

} // namespace

TEST(CaptionsPanelX11, KeepsTheWindowAboveTheMainWindowAndSquaresItWithoutACompositor)
{
    if (qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "the run on the private X server";
    if (!PrivateXServer::isAvailable())
        GTEST_SKIP() << "no Xvfb";
    PrivateXServer server;
    ASSERT_TRUE(server.start());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), s("1"));
    environment.insert(s("DISPLAY"), QString::fromLatin1(server.displayName()));
    environment.insert(s("QT_QPA_PLATFORM"), s("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {s("--gtest_filter=CaptionsPanelOnX11.*")});
    ASSERT_TRUE(child.waitForFinished(100000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.constData();
}

TEST_F(CaptionsPanelOnX11, IsAUtilityWindowKeptAboveOthersAt520By180)
{
    ASSERT_EQ(QGuiApplication::platformName(), s("xcb"));
    XProperties x;
    ASSERT_TRUE(x.isConnected());

    CaptionsPanel panel(*session, desktop);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 10000));
    settle();
    const auto id = xcb_window_t(panel.winId());

    EXPECT_EQ(x.size(id), QSize(520, 180));
    EXPECT_TRUE(x.atoms(id, "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_ABOVE")));
    EXPECT_TRUE(x.atoms(id, "_NET_WM_WINDOW_TYPE").contains(x.atom("_NET_WM_WINDOW_TYPE_UTILITY")));
    EXPECT_EQ(x.cardinal(id, "_NET_WM_DESKTOP"), std::optional<quint32>(0xFFFFFFFF)) << "on every desktop";
    const auto mainWindow = xcb_window_t(window->winId());
    EXPECT_FALSE(x.atoms(mainWindow, "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_ABOVE")))
        << "only the captions stay on top";

    // Closed and opened again, it is kept above again; with all desktops turned off it
    // stays on the desktop where it opens.
    panel.hide();
    settle();
    session->preferences().setCaptionsPanelOnAllSpaces(false);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 10000));
    settle();
    EXPECT_TRUE(x.atoms(xcb_window_t(panel.winId()), "_NET_WM_STATE").contains(x.atom("_NET_WM_STATE_ABOVE")));
    EXPECT_EQ(x.cardinal(xcb_window_t(panel.winId()), "_NET_WM_DESKTOP"), std::nullopt);
}

// A bare X server has no compositor: the clear corners of a rounded card would show black,
// so the card fills its window, square, edge included. Once a compositor holds the
// screen's selection, windows made after that are rounded again.
TEST_F(CaptionsPanelOnX11, WithoutACompositorTheCardIsSquareAndOpaque)
{
    ASSERT_EQ(QGuiApplication::platformName(), s("xcb"));
    EXPECT_FALSE(WindowCompositing::isActive());

    CaptionsPanel panel(*session, desktop);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 10000));
    settle();
    EXPECT_FALSE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(panel.content().hasRoundedCorners());
    // The screen itself, at the window's corners: the faint edge of the card, not black.
    const QImage shot = panel.screen()->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height()).toImage();
    ASSERT_EQ(shot.size(), panel.size());
    for (const QPoint corner : {QPoint(0, 0), QPoint(panel.width() - 1, 0), QPoint(0, panel.height() - 1),
                                QPoint(panel.width() - 1, panel.height() - 1)}) {
        const int grey = qGray(shot.pixel(corner));
        EXPECT_GT(grey, 30) << corner.x() << "," << corner.y();
    }
    panel.hide();

    // A compositor takes the screen's selection.
    XProperties x;
    ASSERT_TRUE(x.isConnected());
    ASSERT_TRUE(x.ownSelection("_NET_WM_CM_S0"));
    EXPECT_TRUE(WindowCompositing::isActive());
    CaptionsPanel composited(*session, desktop);
    EXPECT_TRUE(composited.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(composited.content().hasRoundedCorners());
}
