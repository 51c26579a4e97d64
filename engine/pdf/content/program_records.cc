/*
 * Replays recorded content operations into a consumer: each record hands over the operands it
 * kept, and the consumer's answer becomes its own.
 */
#include "pdf/content/program_records.h"

#include "pdf/content/content_consumer.h"

namespace quorrin::pdf::content {

int TextShowRecord::replay(ContentConsumer& consumer, RecordingReader&) const {
  if (m_nextLine) consumer.nextLine();
  return consumer.showText(m_bytes, m_length, m_textBox);
}

int SpacedTextShowRecord::replay(ContentConsumer& consumer, RecordingReader&) const {
  // Both spacings go through the ordinary setters and are not put back here, so they outlast this
  // string.
  consumer.setWordSpacing(m_wordSpacing);
  consumer.setCharSpacing(m_charSpacing);
  consumer.nextLine();
  return consumer.showText(m_bytes, m_length, m_textBox);
}

int TextArrayRecord::replay(ContentConsumer& consumer, RecordingReader&) const {
  return consumer.showTextArray(m_count, m_elements, m_textBox);
}

int MarkedContentRecord::replay(ContentConsumer& consumer, RecordingReader&) const {
  consumer.enterMarkedContent(hidden);
  return consumer.beginMarkedContent(hasMcid, figure, mcid, structParents, propertiesKey);
}

int InlineImageRecord::replay(ContentConsumer& consumer, RecordingReader&) const {
  // A failed image answers 1, the same value the state operators of a tracking consumer return, so
  // it looks like an ordinary operation.
  if (m_image.failed()) return 1;
  return consumer.drawInlineImage(m_image.info(), m_image.samples(), m_image.samplesLength(),
                                  m_image.info().rowBytes());
}

}  // namespace quorrin::pdf::content
