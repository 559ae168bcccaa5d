#include "captions/views/CaptionFindBar.h"

#include <QLineEdit>

// Placeholder until the find bar lands.
class CaptionFindBar::Private
{
public:
    QLineEdit *field = nullptr;
};

CaptionFindBar::CaptionFindBar(QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    d->field = new QLineEdit(this);
}

CaptionFindBar::~CaptionFindBar() = default;

void CaptionFindBar::setFind(const CaptionFind &) {}
void CaptionFindBar::focusField() { d->field->setFocus(); }
QLineEdit *CaptionFindBar::field() const { return d->field; }
