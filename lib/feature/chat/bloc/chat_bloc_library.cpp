// Library menu and template form.
#include "chat_bloc.h"

QCoro::Task<> ChatBloc::_onOnTapCustomMenuLibrary(OnTapCustomMenuLibrary)
{
    co_return;
}

QCoro::Task<> ChatBloc::_onDoneFillDialog(DoneFillDialog)
{
    co_return;
}

QCoro::Task<> ChatBloc::_onCancelDialog(CancelDialog)
{
    co_return;
}
