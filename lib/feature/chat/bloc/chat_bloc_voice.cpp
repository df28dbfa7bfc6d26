// Voice input.
#include "chat_bloc.h"

QCoro::Task<> ChatBloc::_onRecordAudio(RecordAudio event)
{
    if (event.focusInput && m_state.focusNode)
        m_state.focusNode->requestFocus();
    if (m_state.audioPlayer)
        m_state.audioPlayer->stop();
    co_return;
}

QCoro::Task<> ChatBloc::_onStopRecord(StopRecord)
{
    if (m_state.recordOffsetStream)
        m_state.recordOffsetStream->add(QPointF(-200, -200));
    if (m_state.isInCancelAudio) {
        add(KillRecord{});
        co_return;
    }
    emitChanges({.isRecordAudio = false, .stop = true, .isPrepareAudio = false});
}

QCoro::Task<> ChatBloc::_onKillRecord(KillRecord)
{
    if (m_state.recordOffsetStream)
        m_state.recordOffsetStream->add(QPointF(-200, -200));
    emitChanges({.isRecordAudio = false, .kill = true, .isPrepareAudio = false});
    co_return;
}

QCoro::Task<> ChatBloc::_onAddOffsetToStream(AddOffsetToStream event)
{
    if (m_state.cancelIconKey) {
        const std::optional<QRectF> target = m_state.cancelIconKey->bounds();
        const bool inside = target && target->contains(event.offset + QPointF(12, 45));
        if (inside != m_state.isInCancelAudio)
            emitChanges({.isInCancelAudio = inside});
    }
    if (m_state.recordOffsetStream)
        m_state.recordOffsetStream->add(event.offset);
    co_return;
}

QCoro::Task<> ChatBloc::_onChangeTimeRecord(ChangeTimeRecord event)
{
    emitChanges({.isRecordAudio = true, .timeRecord = event.time, .isPrepareAudio = false});
    co_return;
}

QCoro::Task<> ChatBloc::_onRestVariableAfterRecordAudio(RestVariableAfterRecordAudio)
{
    emitChanges({.isGetMassage = true, .isRecordAudio = false, .kill = false, .stop = false,
                 .timeRecord = QStringLiteral("0:00"), .isInCancelAudio = false, .isPrepareAudio = false});
    co_return;
}

QCoro::Task<> ChatBloc::_onSetVariableAfterFinishRecord(SetVariableAfterFinishRecord event)
{
    emitChanges({.canceledAutoSend = false, .cancelToken = event.cancelToken});
    co_return;
}

QCoro::Task<> ChatBloc::_onCanceledAutoSend(CanceledAutoSend)
{
    emitChanges({.canceledAutoSend = true});
    co_return;
}
