.PHONY: demo check bench dist clean

demo:
	bash scripts/demo.sh

check:
	bash scripts/check.sh

bench:
	bash scripts/bench.sh

dist:
	bash scripts/dist.sh

clean:
	rm -rf build dist
