// Replaced by the drawing layer.
