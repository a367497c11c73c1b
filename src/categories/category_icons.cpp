// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Quelvar
#include "categories/category_icons.h"

// Turns a category id into the number of its picture. The table is the only place where the order
// is written down: the hash is filled from it on first use, each id with its own position, and the
// icon lookup reads that hash. Adding, removing or moving an id therefore shifts the picture
// number of every id behind it.
const std::array<QStringView, 83> CategoryIconCids = {
    u"0",        u"27",       u"50020485", u"50020579", u"50008164", u"50020611", u"50020670", u"50020808", u"50020857",
    u"50020332", u"50011949", u"14",       u"20",       u"50008090", u"11",       u"50018264", u"50018222", u"50012164",
    u"50007218", u"50018004", u"21",       u"50016349", u"50016348", u"50008163", u"35",       u"50014812", u"50005998",
    u"50008165", u"50020276", u"50020275", u"50002766", u"50016422", u"1201",     u"1512",     u"50012081", u"40",
    u"1101",     u"50010728", u"50013886", u"50011699", u"50010388", u"25",       u"50011665", u"50008907", u"99",
    u"23",       u"50007216", u"26",       u"50004958", u"50005700", u"50010788", u"50011740", u"16",       u"34",
    u"50006843", u"50006842", u"30",       u"1625",     u"50010404", u"50011397", u"28",       u"33",       u"29",
    u"2813",     u"50011150", u"50022703", u"50012082", u"50012100", u"50002768", u"50011972", u"1801",     u"50008075",
    u"50013864", u"50018252", u"50014442", u"50014811", u"50016891", u"50017300", u"50017908", u"50017652", u"50019379",
    u"50019780", u"50022517",
};

const QHash<QString, int> &CidIconMap()
{
    // Built once, on the first call; the returned reference stays good for the rest of the run.
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        m.reserve(int(CategoryIconCids.size()));
        for (size_t i = 0; i < CategoryIconCids.size(); ++i)
            m.insert(CategoryIconCids[i].toString(), int(i));
        return m;
    }();
    return map;
}

int TopLevelIconIndex(const QString &cid)
{
    // For example "27" gives 1 and "50020485" gives 2; "0" and an unknown id both give 0.
    return CidIconMap().value(cid, 0);
}
