/*
 * Builds rows of transport buttons whose clicks become commands on a CinemaHost, and works out
 * their sizes and places. Buttons come from makeButton, are sized by setMetrics and then placed by
 * layRow, which reads each button's frame, so sizing has to come before placing. The full row and
 * the small fixed one listen to the host's changed signal and reread its state in refresh. The
 * hover variant owns a compact full row and only drives its scale and extras from the offered
 * width.
 */
#include "CinemaTransportControls.h"

#include "CinemaHost.h"
#include "CompositedView.h"
#include "TransportButton.h"

#include <algorithm>

namespace vt {

namespace {

using Command = CinemaHost::Command;

// Glyph size and frame of each button, regular and compact.
struct ButtonMetrics {
    double regularSize;
    QSizeF regularFrame;
    double compactSize;
    QSizeF compactFrame;
};

constexpr ButtonMetrics extraMetrics{19, {44, 48}, 15, {36, 36}};
constexpr ButtonMetrics skipMetrics{26, {48, 48}, 21, {40, 40}};
constexpr ButtonMetrics playMetrics{31, {52, 52}, 25, {44, 44}};

// Opacity of the shuffle and repeat glyphs while their mode is off; 1 is used while it is on.
constexpr double dimmed = 0.38;

QString playSymbol(bool playing)
{
    return playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString playLabel(bool playing)
{
    return playing ? QStringLiteral("Pause") : QStringLiteral("Play");
}

TransportButton* makeButton(QWidget* parent, CinemaHost& host, Command command, const QString& symbol,
                            const QString& label, FrameClock* clock, Accessibility* accessibility)
{
    // The glyph size of 1 and the 1 x 1 frame are placeholders: the owner must call setMetrics
    // before the row is laid out.
    auto* button = new TransportButton(symbol, 1, {1, 1}, clock, accessibility, parent);
    button->setAccessibleName(label);
    // The handler outlives this function and may outlive the host, so it holds a guarded pointer
    // and does nothing once the host is gone. The button is the connection's context, which ends
    // the connection with the button.
    QPointer<CinemaHost> target(&host);
    QObject::connect(button, &QAbstractButton::clicked, button, [target, command] {
        if (target) {
            target->perform(command);
        }
    });
    return button;
}

// Previous, play/pause and next, which every row has.
struct CoreButtons {
    TransportButton* previous;
    TransportButton* playPause;
    TransportButton* next;
};

CoreButtons makeCoreButtons(QWidget* parent, CinemaHost& host, FrameClock* clock, Accessibility* accessibility)
{
    return {makeButton(parent, host, Command::previous, QStringLiteral("backward.fill"),
                       QStringLiteral("Previous track"), clock, accessibility),
            makeButton(parent, host, Command::togglePlayback, playSymbol(host.isPlaying()), playLabel(host.isPlaying()),
                       clock, accessibility),
            makeButton(parent, host, Command::next, QStringLiteral("forward.fill"), QStringLiteral("Next track"), clock,
                       accessibility)};
}

// The core buttons follow playback and wait while a command is in flight.
void refreshCoreButtons(const CoreButtons& buttons, const CinemaHost& host)
{
    // Read once, so the symbol and the spoken name cannot disagree within one refresh.
    const bool playing = host.isPlaying();
    buttons.playPause->setSymbol(playSymbol(playing));
    buttons.playPause->setAccessibleName(playLabel(playing));
    for (TransportButton* b : {buttons.previous, buttons.playPause, buttons.next}) {
        b->setEnabled(!host.commandInFlight());
    }
}

// Lays buttons side by side, vertically centred, the row centred in `width`.
void layRow(const QList<TransportButton*>& buttons, double spacing, QSizeF area)
{
    // The total is all frames plus the gaps between them. Three compact buttons give 40 + 44 + 40
    // + 2 * 12 = 148, so in an area 200 wide the first one starts at 26.
    double total = 0;
    for (const TransportButton* b : buttons) {
        total += b->frame().width();
    }
    // An empty list would count -1 gaps; the lower bound keeps it at none.
    total += spacing * double(std::max<qsizetype>(buttons.size() - 1, 0));
    double x = (area.width() - total) / 2;
    for (TransportButton* b : buttons) {
        // The running x stays fractional and is rounded only for each move, so rounding errors do
        // not add up along a scaled row. A row wider than the area starts at a negative x and
        // overhangs both sides equally.
        const QSizeF f = b->frame();
        b->move(qRound(x), qRound((area.height() - f.height()) / 2));
        x += f.width() + spacing;
    }
}

} // namespace

CinemaTransportControls::CinemaTransportControls(CinemaHost& host, bool compact, bool showsExtras, FrameClock* clock,
                                                 Accessibility* accessibility, QWidget* parent)
    : QWidget(parent), m_host(&host), m_compact(compact), m_showsExtras(showsExtras)
{
    CompositedView::declareHolder(*this);
    // Shuffle and repeat are created even when the extras are off, so setShowsExtras only has to
    // show or hide them and applyMetrics can rely on all five pointers.
    m_shuffle = makeButton(this, host, Command::advanceShuffle, QStringLiteral("shuffle"), QStringLiteral("Shuffle"),
                           clock, accessibility);
    const CoreButtons core = makeCoreButtons(this, host, clock, accessibility);
    m_previous = core.previous;
    m_playPause = core.playPause;
    m_next = core.next;
    m_repeat = makeButton(this, host, Command::advanceRepeat, QStringLiteral("repeat"), QStringLiteral("Repeat"), clock,
                          accessibility);
    connect(&host, &CinemaHost::changed, this, &CinemaTransportControls::refresh);
    // Both calls touch all the buttons, so they come after the last one is made. The first
    // replaces the placeholder sizes, the second fills in the state of shuffle and repeat.
    applyMetrics();
    refresh();
}

QSizeF CinemaTransportControls::idealSize(bool compact, bool showsExtras)
{
    const auto width = [compact](const ButtonMetrics& metrics) {
        return compact ? metrics.compactFrame.width() : metrics.regularFrame.width();
    };
    // place() uses the same 12 and 20 for its gaps; the two must change together or the size hint
    // no longer matches the row.
    const double spacing = compact ? 12 : 20;
    // Regular: 2 * 48 + 52 + 2 * 20 = 188, and the extras add 2 * 44 + 2 * 20 = 128, which makes
    // 316.
    double total = 2 * width(skipMetrics) + width(playMetrics) + 2 * spacing;
    if (showsExtras) {
        total += 2 * width(extraMetrics) + 2 * spacing;
    }
    // The play button is the tallest in both variants, so its frame gives the row's height.
    return {total, compact ? playMetrics.compactFrame.height() : playMetrics.regularFrame.height()};
}

void CinemaTransportControls::setCompact(bool compact)
{
    if (compact != m_compact) {
        m_compact = compact;
        applyMetrics();
    }
}

void CinemaTransportControls::setShowsExtras(bool shows)
{
    if (shows != m_showsExtras) {
        m_showsExtras = shows;
        applyMetrics();
    }
}

void CinemaTransportControls::setScale(double scale)
{
    if (scale != m_scale) {
        m_scale = scale;
        applyMetrics();
    }
}

// The one place where compactness, extras and scale take effect; the constructor and the three
// setters all end here.
void CinemaTransportControls::applyMetrics()
{
    const auto apply = [this](TransportButton* button, const ButtonMetrics& metrics) {
        const double size = m_compact ? metrics.compactSize : metrics.regularSize;
        const QSizeF frame = m_compact ? metrics.compactFrame : metrics.regularFrame;
        // Glyph and frame grow by the same factor: the compact play button at scale 1.5 gets a
        // glyph of 37.5 in a 66 x 66 frame.
        button->setMetrics(size * m_scale, frame * m_scale);
    };
    apply(m_shuffle, extraMetrics);
    apply(m_previous, skipMetrics);
    apply(m_playPause, playMetrics);
    apply(m_next, skipMetrics);
    apply(m_repeat, extraMetrics);
    m_shuffle->setVisible(m_showsExtras);
    m_repeat->setVisible(m_showsExtras);
    // The regular row takes all the width offered; the compact one keeps its own.
    setSizePolicy(m_compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The layout above has to ask for the new size hint. It may still leave this widget's size as
    // it was, and then no resize event comes, so the buttons are also placed directly.
    updateGeometry();
    place();
}

QSize CinemaTransportControls::sizeHint() const
{
    const QSizeF size = idealSize(m_compact, m_showsExtras) * m_scale;
    return {qRound(size.width()), qRound(size.height())};
}

void CinemaTransportControls::resizeEvent(QResizeEvent*)
{
    place();
}

void CinemaTransportControls::place()
{
    // The list order is the order on screen. The extras go at the outer ends, and without them
    // they are left out, so that hidden buttons take no room.
    QList<TransportButton*> row{m_previous, m_playPause, m_next};
    if (m_showsExtras) {
        row.prepend(m_shuffle);
        row.append(m_repeat);
    }
    layRow(row, (m_compact ? 12 : 20) * m_scale, size());
}

void CinemaTransportControls::refresh()
{
    // The host may be destroyed first; the buttons then keep their last look.
    if (!m_host) {
        return;
    }
    refreshCoreButtons({m_previous, m_playPause, m_next}, *m_host);
    // There may be no song. Each test below checks for one first, so without a song both modes
    // count as unsupported and off.
    const auto& song = m_host->snapshot();
    const bool idle = !m_host->commandInFlight();

    const bool canShuffle = song && song->supportsShuffle;
    const bool shuffleOn = song && song->shuffleEnabled;
    m_shuffle->setLabelOpacity(shuffleOn ? 1 : dimmed);
    m_shuffle->setAccessibleValue(!canShuffle     ? QStringLiteral("Unavailable")
                                      : shuffleOn ? QStringLiteral("On")
                                                  : QStringLiteral("Off"));
    m_shuffle->setToolTip(!canShuffle     ? QStringLiteral("Shuffle unavailable from this player")
                              : shuffleOn ? QStringLiteral("Shuffle on")
                                          : QStringLiteral("Shuffle off"));

    const bool canRepeat = song && song->supportsRepeat;
    m_repeat->setSymbol(song && song->repeatOne ? QStringLiteral("repeat.1") : QStringLiteral("repeat"));
    m_repeat->setLabelOpacity(song && song->repeatEnabled ? 1 : dimmed);
    m_repeat->setAccessibleValue(canRepeat ? m_host->repeatDescription() : QStringLiteral("Unavailable"));
    m_repeat->setToolTip(canRepeat ? m_host->repeatDescription()
                                   : QStringLiteral("Repeat unavailable from this player"));

    // A command in flight disables the whole row, so a second press cannot queue.
    m_shuffle->setEnabled(idle && canShuffle);
    m_repeat->setEnabled(idle && canRepeat);
}

// The scale is 1 up to a width of 360 and stops growing at 648, where it reaches 1.8. A width of
// 540 gives 1.5 and, with the extras, a frame of 366 x 66.
ResponsiveHoverTransport::Metrics ResponsiveHoverTransport::metrics(double width)
{
    const double scale = std::clamp(width / 360, 1.0, 1.8);
    // From 360 up the scaled row takes at most 244/360 of the width, so the extras are dropped
    // only below 244. At 240 the scale is 1, 244 does not fit, and the frame becomes 148 x 44.
    const bool extras = scale * 244 <= width;
    return {scale, extras, QSizeF(scale * (extras ? 244 : 148), scale * 44)};
}

ResponsiveHoverTransport::ResponsiveHoverTransport(CinemaHost& host, double width, FrameClock* clock,
                                                   Accessibility* accessibility, QWidget* parent)
    : QWidget(parent), m_width(-1)
{
    CompositedView::declareHolder(*this);
    const Metrics m = metrics(width);
    m_row = new CinemaTransportControls(host, true, m.extras, clock, accessibility, this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The row's constructor takes no scale, so this call applies it. m_width starts at -1 so that
    // the equality test does not skip this first call for an ordinary width.
    setAvailableWidth(width);
}

void ResponsiveHoverTransport::setAvailableWidth(double width)
{
    if (width == m_width) {
        return;
    }
    // Stored before updateGeometry, because sizeHint derives the frame from m_width.
    m_width = width;
    const Metrics m = metrics(width);
    m_row->setShowsExtras(m.extras);
    m_row->setScale(m.scale);
    updateGeometry();
    place();
}

QSize ResponsiveHoverTransport::sizeHint() const
{
    const QSizeF frame = metrics(m_width).frame;
    return {qRound(frame.width()), qRound(frame.height())};
}

void ResponsiveHoverTransport::resizeEvent(QResizeEvent*)
{
    place();
}

void ResponsiveHoverTransport::place()
{
    // The scaled row, centred in whatever this view is given.
    const QSize row = m_row->sizeHint();
    m_row->setGeometry((width() - row.width()) / 2, (height() - row.height()) / 2, row.width(), row.height());
}

CompactCinemaTransport::Metrics CompactCinemaTransport::metrics(double height)
{
    // A height of 20 gives glyphs of 16, side frames of 23 x 20 and a centre frame of 20 x 20. The
    // gap would be 2.4 there, so the minimum of 4 applies.
    return {std::max(0.12 * height, 4.0), 0.8 * height, QSizeF(1.15 * height, height), QSizeF(height, height)};
}

CompactCinemaTransport::CompactCinemaTransport(CinemaHost& host, double height, FrameClock* clock,
                                               Accessibility* accessibility, QWidget* parent)
    : QWidget(parent), m_host(&host), m_height(height)
{
    CompositedView::declareHolder(*this);
    const CoreButtons core = makeCoreButtons(this, host, clock, accessibility);
    m_previous = core.previous;
    m_playPause = core.playPause;
    m_next = core.next;
    const Metrics m = metrics(height);
    m_previous->setMetrics(m.glyphSize, m.sideFrame);
    m_playPause->setMetrics(m.glyphSize, m.centerFrame);
    m_next->setMetrics(m.glyphSize, m.sideFrame);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The height never changes after construction, so the size is fixed and the buttons are placed
    // once. This must come before layRow, which centres them in size().
    setFixedSize(sizeHint());
    layRow({m_previous, m_playPause, m_next}, m.spacing, size());
    connect(&host, &CinemaHost::changed, this, &CompactCinemaTransport::refresh);
    refresh();
}

QSize CompactCinemaTransport::sizeHint() const
{
    const Metrics m = metrics(m_height);
    // At a height of 20 this is 2 * 23 + 20 + 2 * 4 = 74.
    const double width = 2 * m.sideFrame.width() + m.centerFrame.width() + 2 * m.spacing;
    return {qRound(width), qRound(m_height)};
}

void CompactCinemaTransport::refresh()
{
    if (!m_host) {
        return;
    }
    refreshCoreButtons({m_previous, m_playPause, m_next}, *m_host);
}

} // namespace vt
