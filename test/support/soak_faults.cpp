#include "soak_faults.h"

const QList<SoakService> &SoakFaults::services()
{
    // A row with an empty mode list gets common faults only. A string with a comma in it is still
    // one entry, picked and passed on whole.
    static const QList<SoakService> list{
        {QStringLiteral("/web/Data/"), {QStringLiteral("truncate"), QStringLiteral("cutoff"), QStringLiteral("badutf8"),
                                        QStringLiteral("drip")}},
        {QStringLiteral("/v1/chat/completions"),
         {QStringLiteral("slow-drip:200"), QStringLiteral("slow-drip:700"), QStringLiteral("drop-mid-stream"),
          QStringLiteral("never-finish"), QStringLiteral("lang-hang"), QStringLiteral("lang-error"),
          QStringLiteral("split-utf8"), QStringLiteral("malformed"), QStringLiteral("error-body:400"),
          QStringLiteral("empty"), QStringLiteral("slow-drip:300,lang-hang")}},
        {QStringLiteral("/api/v1/chat"),
         {QStringLiteral("slow-drip:300"), QStringLiteral("drop-mid-stream"), QStringLiteral("never-finish"),
          QStringLiteral("split-utf8"), QStringLiteral("bad-utf8"), QStringLiteral("error-body:400"), QStringLiteral("empty")}},
        {QStringLiteral("/v1/audio/transcriptions"), {QStringLiteral("error"), QStringLiteral("notext"), QStringLiteral("slow")}},
        {QStringLiteral("/index.php"), {QStringLiteral("refuse"), QStringLiteral("nofile"), QStringLiteral("badfile")}},
        {QStringLiteral("/texttomp3/"), {}},
        {QStringLiteral("/translate_a/single"), {}},
    };
    return list;
}

QString SoakFaults::commonMode()
{
    static const int statuses[] = {400, 401, 403, 404, 429, 500, 502, 503};
    static const int mebibytes[] = {4, 16, 64};
    switch (m_random.bounded(7)) {
    case 0:
        return QStringLiteral("drop");
    case 1:
        return QStringLiteral("hang");
    case 2:
        // bounded() leaves out its upper limit, so the delay runs from 200 to 4199.
        return QStringLiteral("delay:%1").arg(200 + m_random.bounded(4000));
    case 3:
        return QStringLiteral("status:%1").arg(statuses[m_random.bounded(int(std::size(statuses)))]);
    case 4:
        return QStringLiteral("garbage");
    case 5:
        return QStringLiteral("nonjson");
    // Takes the remaining draw, 6, so the seven kinds are equally likely.
    default:
        return QStringLiteral("oversized:%1").arg(mebibytes[m_random.bounded(int(std::size(mebibytes)))]);
    }
}

QList<SoakFault> SoakFaults::roll()
{
    QList<SoakFault> faults;
    for (const SoakService &service : services()) {
        // Healthy two times in five, so the faults meet working neighbours and half-done work.
        const int draw = int(m_random.bounded(10));
        if (draw < 4)
            continue;
        // Draws 4 to 7 give a common fault, 8 and 9 one of the service's own. Without own modes, 8
        // and 9 fall back to a common fault too, which also keeps bounded() below from being asked
        // for a pick out of zero.
        const bool own = !service.ownModes.isEmpty() && draw >= 8;
        faults.append({service.prefix, own ? service.ownModes.at(m_random.bounded(int(service.ownModes.size()))) : commonMode()});
    }
    return faults;
}

QString SoakFaults::describe(const QList<SoakFault> &faults)
{
    // roll() returns an empty list when every service drew healthy; the words keep that from
    // printing as a blank.
    if (faults.isEmpty())
        return QStringLiteral("all healthy");
    QStringList parts;
    for (const SoakFault &fault : faults)
        parts << fault.prefix + QLatin1Char('=') + fault.mode;
    return parts.join(QLatin1Char(' '));
}
