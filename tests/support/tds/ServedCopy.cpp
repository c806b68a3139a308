/*
 * Builds the served database, copies the file into it and starts the endpoint, stopping at the
 * first step that fails and keeping its reason in m_error.
 */
#include "ServedCopy.h"

namespace tds {

ServedCopy::ServedCopy(const QString &embeddedFile) : m_database(std::make_shared<Database>())
{
    if (!m_database->isValid()) {
        m_error = m_database->error();
        return;
    }
    m_database->copyFrom(embeddedFile);
    // A DatabaseSession copies this setting when it is created, so it is set before the endpoint
    // starts.
    m_database->setNoCount(true);
    m_endpoint.setDatabase(m_database);
    if (!m_endpoint.start())
        m_error = m_endpoint.error().isEmpty() ? QStringLiteral("the endpoint does not listen") : m_endpoint.error();
}

} // namespace tds
