/*
 * Has the coalescer emit changed() and looks up a line's word groups by id, computing them when
 * none are stored.
 */
#include "LyricViewHost.h"

namespace vt {

LyricViewHost::LyricViewHost(QObject* parent) : QObject(parent), m_coalescer([this] { emit changed(); }, this)
{
}

QList<LyricMotion::WordGroup> LyricViewHost::wordGroups(const LyricLine& line) const
{
    const auto found = wordGroupsByLine().constFind(line.id);
    return found != wordGroupsByLine().constEnd() ? *found : LyricMotion::groups(line);
}

} // namespace vt
