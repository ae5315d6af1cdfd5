#include "dataui/DataControls.h"

#include "database/Shared.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

namespace rw {

FieldLink::FieldLink(DataSource* source, const QString& fieldName, QWidget* control,
                     std::function<void(FieldLink*)> refresh)
    : QObject(control), m_source(source), m_fieldName(fieldName), m_control(control), m_refresh(std::move(refresh))
{
    connect(source, &DataSource::dataChanged, this, &FieldLink::refresh);
    connect(source, &DataSource::stateChanged, this, &FieldLink::refresh);
    FieldLink::refresh();
}

std::optional<Field> FieldLink::field() const
{
    if (!m_source || !m_source->dataset() || !m_source->dataset()->isActive())
        return std::nullopt;
    Dataset* ds = m_source->dataset();
    const int col = ds->fieldIndex(m_fieldName);
    if (col < 0)
        return std::nullopt;
    return ds->fieldAt(col);
}

QVariant FieldLink::value() const
{
    auto f = field();
    return f ? f->value() : QVariant();
}

bool FieldLink::write(const QVariant& v)
{
    if (!m_source)
        return false;
    // Starting edit mode refreshes every control; this one must keep what was typed.
    m_writing = true;
    try {
        auto f = m_source->ensureEditing() ? field() : std::nullopt;
        if (f)
            f->setValue(v);
        m_writing = false;
        return f.has_value();
    } catch (...) {
        m_writing = false;
        throw;
    }
}

void FieldLink::refresh()
{
    if (m_writing || !m_control || !m_refresh)
        return;
    m_refresh(this);
}

FieldLink* bindLineEdit(QLineEdit* edit, DataSource* source, const QString& fieldName)
{
    auto* link = new FieldLink(source, fieldName, edit, [edit](FieldLink* l) {
        auto f = l->field();
        const QString text = f ? f->asString() : QString();
        if (f && f->type() == FieldType::Alpha && f->size() > 0)
            edit->setMaxLength(f->size());
        if (edit->text() != text) {
            edit->setText(text);
            edit->setProperty("rw_invalid", false);
        }
        const bool editable = f && l->dataSource()->dataset()->state() != Dataset::State::Inactive;
        edit->setReadOnly(!editable);
    });
    QObject::connect(edit, &QLineEdit::textEdited, link, [link, edit](const QString& text) {
        // Text the field cannot take (letters in a number) stays in the box unwritten;
        // the box is marked so the section's save check can refuse it.
        bool ok = true;
        try {
            link->write(text);
        } catch (const DbError&) {
            ok = false;
        }
        edit->setProperty("rw_invalid", !ok);
    });
    return link;
}

FieldLink* bindLabel(QLabel* label, DataSource* source, const QString& fieldName,
                     std::function<QString(const Field&)> format)
{
    return new FieldLink(source, fieldName, label, [label, format](FieldLink* l) {
        auto f = l->field();
        label->setText(!f ? QString() : format ? format(*f) : f->asString());
    });
}

FieldLink* bindCheckBox(QCheckBox* box, DataSource* source, const QString& fieldName)
{
    auto* link = new FieldLink(source, fieldName, box, [box](FieldLink* l) {
        auto f = l->field();
        const bool on = f && f->asBoolean();
        if (box->isChecked() != on) {
            QSignalBlocker block(box);
            box->setChecked(on);
        }
    });
    QObject::connect(box, &QCheckBox::toggled, link, [link](bool on) { link->write(on); });
    return link;
}

FieldLink* bindTextEdit(QTextEdit* edit, DataSource* source, const QString& fieldName,
                        std::function<void(QTextEdit*, const QString&)> load, std::function<QString(QTextEdit*)> save)
{
    if (!load)
        load = [](QTextEdit* e, const QString& s) { e->setPlainText(s); };
    if (!save)
        save = [](QTextEdit* e) { return e->toPlainText(); };
    auto saved = [save](QTextEdit* e) { return e->toPlainText().isEmpty() ? QString() : save(e); };
    // What was loaded, and what the box makes of it: a box whose content is back to that
    // (nothing changed, or a change undone) stands for the stored text exactly as it was,
    // never for the box's own rendering of it, which may leave out what it cannot show.
    struct Loaded
    {
        bool loading = false;
        QString stored;
        QString shown;
    };
    auto loaded = std::make_shared<Loaded>();
    auto* link = new FieldLink(source, fieldName, edit, [edit, load, saved, loaded](FieldLink* l) {
        auto f = l->field();
        const QString text = f ? f->asString() : QString();
        // Only reload when the stored text differs from what the box last showed.
        if (edit->property("rw_loaded").toString() == text && !text.isEmpty())
            return;
        loaded->loading = true;
        load(edit, text);
        loaded->stored = text;
        loaded->shown = saved(edit);
        edit->setProperty("rw_loaded", text);
        loaded->loading = false;
    });
    QObject::connect(edit, &QTextEdit::textChanged, link, [link, edit, saved, loaded]() {
        if (loaded->loading || edit->isReadOnly())
            return;
        const QString now = saved(edit);
        const QString text = now == loaded->shown ? loaded->stored : now;
        // A signal that changed nothing (a format set to what it was) writes nothing.
        if (link->value().toString() == text)
            return;
        edit->setProperty("rw_loaded", text);
        link->write(text);
    });
    return link;
}

FieldLink* bindPicture(QLabel* label, DataSource* source, const QString& fieldName)
{
    label->setScaledContents(true);
    return new FieldLink(source, fieldName, label, [label](FieldLink* l) {
        auto f = l->field();
        const QImage img = f ? imageFromPictureField(f->asBlob()) : QImage();
        if (img.isNull())
            label->clear();
        else
            label->setPixmap(QPixmap::fromImage(img));
    });
}

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto make = [this, row](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setAutoRaise(false);
        b->setMinimumSize(32, 26);
        row->addWidget(b);
        return b;
    };
    m_first = make("navFirst", tr("First record"), QStyle::SP_MediaSkipBackward);
    m_prior = make("navPrior", tr("Prior record"), QStyle::SP_MediaSeekBackward);
    m_next = make("navNext", tr("Next record"), QStyle::SP_MediaSeekForward);
    m_last = make("navLast", tr("Last record"), QStyle::SP_MediaSkipForward);
    row->addStretch(1);
    connect(m_first, &QToolButton::clicked, this, [this] { act(&Dataset::first); });
    connect(m_prior, &QToolButton::clicked, this, [this] { act(&Dataset::prior); });
    connect(m_next, &QToolButton::clicked, this, [this] { act(&Dataset::next); });
    connect(m_last, &QToolButton::clicked, this, [this] { act(&Dataset::last); });
    updateButtons();
}

void DBNavigator::setDataSource(DataSource* source)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &DataSource::dataChanged, this, &DBNavigator::updateButtons);
        m_connections << connect(source, &DataSource::stateChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::act(void (Dataset::*move)())
{
    if (!m_source || !m_source->dataset())
        return;
    // Moving posts pending changes first; a refused post is shown with the engine's
    // text and the row stays pending.
    try {
        (m_source->dataset()->*move)();
    } catch (const DbError& e) {
        Messages::error(e.text());
    }
    updateButtons();
}

void DBNavigator::updateButtons()
{
    Dataset* ds = m_source ? m_source->dataset() : nullptr;
    // A new row has no place in the order yet: every move (which posts it) is offered.
    const bool canBack = ds && ds->hasPrior();
    const bool canForward = ds && ds->hasNext();
    m_first->setEnabled(canBack);
    m_prior->setEnabled(canBack);
    m_next->setEnabled(canForward);
    m_last->setEnabled(canForward);
}

} // namespace rw
