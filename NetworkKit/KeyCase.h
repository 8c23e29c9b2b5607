#pragma once
#include <QString>
#include <QStringView>

namespace NetworkKit {

// JSON key from the backend → record field name: "course_id" → "courseId", "user_ID" → "userId".
// A key without "_" between its first and last non-underscore characters is kept as it is;
// leading and trailing underscores are kept.
QString snakeToCamel(QStringView key);

// Record field name → JSON key: "courseId" → "course_id", "myURLValue" → "my_url_value",
// "s3Key" → "s3_key", "option1Text" → "option1_text".
QString camelToSnake(QStringView name);

} // namespace NetworkKit
