.PHONY: demo check clean

demo:
	bash scripts/demo.sh

check:
	bash scripts/check.sh

clean:
	rm -rf build
