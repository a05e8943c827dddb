TEXTURES = ()
def texture_image(*a, **k): raise NotImplementedError
